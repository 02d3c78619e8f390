// satvis: visibility of a satellite from a ground antenna, with range,
// direction and rates, tabulated over time from "orbita.dat".
#include "console/descriptors.h"
#include "console/menu_loop.h"

int main() {
    OpenStandardDescriptors();
    return RunSatvis();
}
