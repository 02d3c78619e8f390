// Not built yet: a stub so the program links.
#include "control/trials.h"

void RunTrials(ParameterStore&, TrialStorage&) {}
