// The key queue of the console's input: codes come out in the order the
// keys put them in, an extended key's two codes together, and what does not
// fit the queue is dropped; a restart forgets the queue and the end of the
// input.
#include <gtest/gtest.h>

#include <vector>

#include "console/key_input.h"

namespace {

std::vector<int> Drain(KeyInput& keys) {
    std::vector<int> codes;
    int code = 0;
    while (KeyInputPop(keys, code)) codes.push_back(code);
    return codes;
}

}  // namespace

TEST(KeyInput, CodesComeOutInTheOrderTheyWentIn) {
    KeyInput keys{};
    KeyInputPush(keys, KeyCodes{{'a', 0}, 1});
    KeyInputPush(keys, KeyCodes{{KEY_CODE_EXTENDED, SCAN_UP}, 2});
    KeyInputPush(keys, KeyCodes{{0, 0}, 0});  // a key without a code
    KeyInputPush(keys, KeyCodes{{KEY_CODE_ENTER, 0}, 1});
    EXPECT_EQ(Drain(keys), (std::vector<int>{'a', KEY_CODE_EXTENDED, SCAN_UP, KEY_CODE_ENTER}));
    int code = -7;
    EXPECT_FALSE(KeyInputPop(keys, code));
    EXPECT_EQ(code, -7);
}

TEST(KeyInput, AFullQueueDropsWhatDoesNotFit) {
    KeyInput keys{};
    for (int k = 0; k < KEY_QUEUE_SIZE + 3; ++k) KeyInputPush(keys, KeyCodes{{'0' + k, 0}, 1});
    std::vector<int> want;
    for (int k = 0; k < KEY_QUEUE_SIZE; ++k) want.push_back('0' + k);
    EXPECT_EQ(Drain(keys), want);
}

TEST(KeyInput, RestartForgetsTheQueueAndTheEndOfInput) {
    KeyInput keys{};
    KeyInputPush(keys, KeyCodes{{'x', 0}, 1});
    keys.end_of_input = true;
    keys.decoder.after_cr = true;
    KeyInputRestart(keys);
    EXPECT_TRUE(Drain(keys).empty());
    EXPECT_FALSE(keys.end_of_input);
    EXPECT_FALSE(keys.decoder.after_cr);
}
