// The argument vector of a command-line fuzz target: the input's bytes cut
// at every 0 byte into arguments (an argument cannot hold one), after the
// program's name, at most kMostArguments of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ArgumentVector {
    static constexpr size_t kMostArguments = 64;
    std::vector<std::string> texts;
    std::vector<char*> pointers;  // into texts, then a null pointer

    ArgumentVector(const char* program, const uint8_t* data, size_t size) {
        texts.emplace_back(program);
        std::string current;
        for (size_t i = 0; i < size && texts.size() <= kMostArguments; ++i) {
            if (data[i] == 0) {
                texts.push_back(current);
                current.clear();
            } else {
                current += static_cast<char>(data[i]);
            }
        }
        if (!current.empty() && texts.size() <= kMostArguments) texts.push_back(current);
        for (std::string& t : texts) pointers.push_back(t.data());
        pointers.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(texts.size()); }
    char** argv() { return pointers.data(); }
};
