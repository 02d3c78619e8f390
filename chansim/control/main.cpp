#include "control/stops.h"

int main() {
    InstallArithmeticStops();
    EndProgram(0);
}
