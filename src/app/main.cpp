// The main routine: the phases of a run in order.
#include "app/main.h"

#include "app/closing.h"
#include "app/intro.h"
#include "app/lifecycle.h"
#include "app/main_loop.h"

void programMain() {
    startUp();
    introAndMainScreen();
    mainLoop();
    closingCredits();
    shutDown();
    exitTextScreen();
    runFinished = 1;
}
