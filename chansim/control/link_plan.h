// What the link of a configuration is, worked out once after the checks:
// the models of the symbol chain, whether its blocks can start anywhere,
// how many generator values one block draws and the information bits of a
// block.
#pragma once

#include <cstdint>
#include <string>

#include "control/parameters.h"
#include "modem/symbol_chain.h"

struct LinkPlan {
    // Every model of the link draws a fixed number of generator values per
    // block and keeps nothing from one block to the next that cannot be
    // rebuilt exactly, and nothing is written while the blocks run.
    bool splittable = false;
    std::string reason;          // when not: why, in one line
    uint64_t source_draws = 0;   // generator steps of one block's source and encoder
    uint64_t transmit_draws = 0; // generator steps of one block's symbol chain
    int information_bits = -1;   // log2(JU) for a message source with JU a power of two, else -1
    SymbolChain chain;           // the models every symbol goes through
};

// Works out the plan of the configuration. Evaluates nothing that could
// stop the run: a value the models would stop on makes the run one-thread.
void BuildLinkPlan(const ParameterStore& P, LinkPlan& plan);

// Generator steps from the seed to the first draw of the source for block t
// (t >= 1), modulo the generator's period: the source of block 1 draws
// first, then for every block t the source of block t + 1 and the symbol
// chain of block t.
uint64_t SourcePosition(const LinkPlan& plan, int64_t t);
