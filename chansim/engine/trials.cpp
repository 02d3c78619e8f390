// The Monte-Carlo loop: the source works one block ahead, so that the
// channel sees the first symbol of the block after the one being sent.
#include "engine/trials.h"

#include "engine/run_counts.h"

RunStop RunTrials(ParameterStore& P, TrialStorage& T) {
    RunControl control;
    RunCounts counts;
    RunStop stop = RunBlockRange(P, T, {1, P.M}, control, counts);
    if (!stop) ResultsFromCounts(P, counts);
    return stop;
}
