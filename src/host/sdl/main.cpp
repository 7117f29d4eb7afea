// The music disk on the real host: a window, the keyboard and the sound card of this machine.
#include "app/main.h"
#include "host/sdl/close_request.h"
#include "pc/process.h"

int main() {
    closeSignalsInstall();
    pcInitialise();
    programMain();
    processExit(0);
}
