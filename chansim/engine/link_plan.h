// What the link of a configuration is, worked out once after the checks:
// the models of the symbol chain, whether its blocks can start anywhere,
// how many generator values one block draws and the information bits of a
// block.
#pragma once

#include <cstdint>

#include "base/parameters.h"
#include "modem/symbol_chain.h"

struct LinkPlan {
    // The blocks can run in chunks on several threads, and a range can
    // start anywhere, with the one-thread run's results.
    bool splittable = false;
    // Some model writes while the blocks run (a placeholder, a selector
    // message, the signal-type announcement, the extra statistics): the
    // chunks start from the state pass and write into records of their own,
    // put out in block order; the reason names the model.
    bool writes = false;
    // The chunks start from the state that a state pass works out: some
    // model keeps state from block to block, or draws a varying count.
    // When false (and splittable) the generator position alone, found by
    // jump-ahead, starts a chunk.
    bool state_pass = false;
    // In the state pass: whether the radio channel carries nothing and
    // draws only the Gaussian noise, so that the pass skips it whole, and
    // 16807^k mod (2^31 - 1) for its k draws of one symbol.
    bool pass_skips_channel = false;
    int64_t channel_skip = 1;
    // In the state pass: the source draws nothing and carries at most the
    // sine phase (V[1] = 1 or 7), so that, with the channel skipped, the
    // pass makes only the words a chunk starts with.
    bool pass_source_phase_only = false;
    // When not splittable: why, in one line; with a state pass: which model
    // needs it (a fixed array: the plan is a plain record).
    char reason[200] = {};
    uint64_t source_draws = 0;   // generator steps of one block's source and encoder
    uint64_t transmit_draws = 0; // generator steps of one block's symbol chain
    // With decoder type 5 the timing offset is worked out once, at the
    // run's first symbol, and held: a random timing model then draws only
    // there, and every later block needs the offset that block 1 found.
    bool offset_from_first_symbol = false;
    uint64_t first_symbol_draws = 0;  // drawn by that one offset, in block 1 only
    // The sine source (V[1] = 1) draws nothing; its phase follows a
    // recursion from block to block, worked out ahead for every chunk.
    bool sine_phase = false;
    int information_bits = -1;   // log2(JU) for a message source with JU a power of two, else -1
    SymbolChain chain;           // the models every symbol goes through
};

// Works out the plan of the configuration. Evaluates nothing that could
// stop the run: a value the models would stop on is left to the state pass,
// which meets the stop where the run does.
void BuildLinkPlan(const ParameterStore& P, LinkPlan& plan);

// Generator steps from the seed to the first draw of the source for block t
// (t >= 1), modulo the generator's period: the source of block 1 draws
// first, then for every block t the source of block t + 1 and the symbol
// chain of block t (block 1's with the held offset's draws).
uint64_t SourcePosition(const LinkPlan& plan, int64_t t);
