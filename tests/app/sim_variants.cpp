// vortelix-sim with one thing of the PC made to fail, for the exit paths a fixture disk cannot
// reach: "refuse-video" (the adapter refuses mode 101h), "corrupt-heap" (a block of the heap
// overrun before start-up) or "corrupt-heap-later" (overrun once start-up is done, so the check
// of a song change finds it). The first argument picks it; the rest are vortelix-sim's options.
#include <cstring>

#include "app/closing.h"
#include "app/intro.h"
#include "app/lifecycle.h"
#include "app/main.h"
#include "app/main_loop.h"
#include "host/sim/sim.h"
#include "pc/adapter.h"
#include "pc/heap.h"

namespace {

void refuseVideo() {
    AdapterParameters parameters;
    parameters.setModeRefused = true;
    adapterConfigure(parameters);
    programMain();
}

void overrunABlock() {
    constexpr std::size_t kBytes = 16;
    auto* block = static_cast<unsigned char*>(heapAlloc(kBytes));
    block[kBytes] ^= 0xFF; // one byte past the end: the block's back guard
}

void corruptHeap() {
    overrunABlock();
    programMain();
}

// The phases of programMain with the damage done between start-up and the intro.
void corruptHeapLater() {
    startUp();
    overrunABlock();
    introAndMainScreen();
    mainLoop();
    closingCredits();
    shutDown();
    exitTextScreen();
    runFinished = 1;
}

} // namespace

int main(int argc, char** argv) {
    void (*program)() = nullptr;
    if (argc >= 2 && std::strcmp(argv[1], "refuse-video") == 0) {
        program = refuseVideo;
    } else if (argc >= 2 && std::strcmp(argv[1], "corrupt-heap") == 0) {
        program = corruptHeap;
    } else if (argc >= 2 && std::strcmp(argv[1], "corrupt-heap-later") == 0) {
        program = corruptHeapLater;
    } else {
        return 2;
    }
    argv[1] = argv[0];
    simMain(argc - 1, argv + 1, program);
}
