// The codes V[2].
#include "coding/coding_tables.h"

namespace {

// Static description of the code selector V[2]: one table names the parameter, a second lists its
// values 1 to 10, and a family record ties both to the error text and is handed out by reference.
// Nothing here builds a code.
constexpr ParameterName kNames[] = {
    {"code_type", 'V', selector::kCode, "selector", "code (KODER)", "V[2]"},
};

// Only value and name vary between these rows. With the table left at 0, decoder 1 finds every row
// NS away and refuses, while decoder 5 ties all sums at 0 and takes row 1.
#define CODE_PLACEHOLDER(value, name) \
    {value, ModelKind::kPlaceholder, "Placeholder", name, "none", "none (the code table stays 0)", \
     "none; writes one line at the first block", {}, false}

// Type 3 is written out because its kind is kRefused, not the macro's kPlaceholder.
constexpr SelectorValue kValues[] = {
    {1, ModelKind::kModel, "BinaryWords", "", "none", "the code table, built at block 1", "none",
     {}, true},
    {2, ModelKind::kModel, "ParityCheck", "", "none", "the code table, built at block 1", "none",
     {}, true},
    {3, ModelKind::kRefused, "Placeholder", "R08AF", "none", "none",
     "refused by the code-dimension checks", {}, false},
    {4, ModelKind::kModel, "Hadamard", "", "none", "the code table, built at block 1",
     "an order that is not a power of two: the JU message (status 1)", {}, true},
    {5, ModelKind::kModel, "Hadamard", "", "none", "the code table, built at block 1",
     "as type 4, of order JU", {}, true},
    {6, ModelKind::kModel, "TwoCheckSymbols", "", "none", "the code table, built at block 1",
     "none", {}, true},
    CODE_PLACEHOLDER(7, "R08BA"),
    CODE_PLACEHOLDER(8, "R08BB"),
    CODE_PLACEHOLDER(9, "R08BL"),
    CODE_PLACEHOLDER(10, "R08BM"),
};
#undef CODE_PLACEHOLDER

// The message ends in "= " so that the rejected value can follow it.
constexpr ModelFamily kFamily{
    "code type (KODER)", selector::kCode, " Неверно задан тип кода KODER= ",
    "once, at the first block", kValues, kNames,
};

}  // namespace

const ModelFamily& CodeFamily() { return kFamily; }
