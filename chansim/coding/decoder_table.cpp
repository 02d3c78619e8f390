// The decoders V[8].
#include "coding/coding_tables.h"

namespace {

// Where each setting is read from: the letter and index give the array and the element, the last
// text the V[8] values it applies to.
constexpr ParameterName kNames[] = {
    {"decision_threshold", 'A', entry::kDecisionThreshold, "level",
     "threshold of the hard decisions", "V[8] = 1, 2, 3, 5"},
    {"erasure_top", 'A', entry::kErasureTop, "level", "upper end of the erasure zone", "V[8] = 4"},
    {"erasure_bottom", 'A', entry::kErasureBottom, "level", "lower end of the erasure zone",
     "V[8] = 4"},
    {"decoder_type", 'V', selector::kDecoder, "selector", "decoder", "V[8]"},
};

// Element 191 is the single decision threshold; 192 and 193 are the upper and lower ends of the
// erasure zone, read by decoder 4 alone.
constexpr int kHardReads[] = {191};
constexpr int kErasureReads[] = {192, 193};

// A reserved decoder still lists the hard threshold, because its decisions and reliabilities are
// formed before it refuses the word.
#define DECODER_PLACEHOLDER(value, name) \
    {value, ModelKind::kPlaceholder, "ReservedDecoder", name, "none", "none", \
     "none; writes one line per block and refuses every word", kHardReads, false}

constexpr SelectorValue kValues[] = {
    {1, ModelKind::kModel, "MinimumDistance", "", "none", "none", "none", kHardReads, true},
    {2, ModelKind::kModel, "TrialFlips", "", "none", "none", "none", kHardReads, true},
    {3, ModelKind::kModel, "LeastReliable", "", "none", "none", "none", kHardReads, true},
    {4, ModelKind::kModel, "Erasures", "", "none", "none", "none", kErasureReads, true},
    {5, ModelKind::kModel, "MaximumCorrelation", "", "none",
     "none (the timing offset is held from the run's first symbol)", "none", kHardReads, true},
    DECODER_PLACEHOLDER(6, "R08BS"),
    DECODER_PLACEHOLDER(7, "R08BT"),
    DECODER_PLACEHOLDER(8, "R08BU"),
    DECODER_PLACEHOLDER(9, "R08BV"),
    DECODER_PLACEHOLDER(10, "R08BW"),
};
#undef DECODER_PLACEHOLDER

// The message ends in "= " because the rejected V[8] value is printed straight after it.
constexpr ModelFamily kFamily{
    "decoder type", selector::kDecoder, " Неверно задан тип декодирующего устройства V[8]= ",
    "once per block", kValues, kNames,
};

}  // namespace

const ModelFamily& DecoderFamily() { return kFamily; }
