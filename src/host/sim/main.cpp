// vortelix-sim: the music disk on the headless host.
#include "app/main.h"
#include "host/sim/sim.h"

int main(int argc, char** argv) {
    simMain(argc, argv, programMain);
}
