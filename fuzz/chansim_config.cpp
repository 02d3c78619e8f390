// Fuzz target: chansim's configuration reader and the code-dimension checks
// on arbitrary bytes as diplom.ini. Promise: the reading and the checks
// either return or end with a documented status.
#include <cstddef>
#include <cstdint>

#include "chansim_stops.h"
#include "engine/checks.h"
#include "engine/config.h"
#include "base/parameters.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartUp();
    FuzzWriteFile("diplom.ini", data, size);
    const int first_free = FuzzLowestFreeDescriptor();
    const int status = chansim_fuzz::RunCaught([] {
        ParameterStore P;
        ConsoleText screen;
        if (RunStop stop = ReadConfiguration(P)) return stop;
        return CheckParameters(P, screen);
    });
    // A stop closes the file on its way back: nothing may be left open.
    FUZZ_CHECK(FuzzLowestFreeDescriptor() == first_free, FuzzLowestFreeDescriptor());
    FuzzCloseFrom(first_free);
    FUZZ_CHECK(status == -1 || chansim_fuzz::Documented(status), status);
    return 0;
}
