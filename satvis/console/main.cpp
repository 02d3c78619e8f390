// satvis: visibility of a satellite from a ground antenna, with range,
// direction and rates, tabulated over time from "orbita.dat".
#include "console/menu_loop.h"
#include "files/orbit_file.h"

int main() { return RunSatvis(ORBIT_FILE_NAME); }
