// satvis: visibility of a satellite from a ground antenna, with range,
// direction and rates, tabulated over time from "orbita.dat". Without
// arguments it is the menu program; the command line computes without it.
#include "console/command_line.h"
#include "base/descriptors.h"
#include "console/menu_loop.h"
#include "base/orbit_file.h"

int main(int argc, char** argv) {
    OpenStandardDescriptors();
    if (argc <= 1) return RunSatvis(ORBIT_FILE_NAME);
    return RunCommandLine(argc, argv);
}
