// Modules that are not the video plugin the program expects, for the loader's refusals:
// VIDEO_PLUGIN_FIXTURE_OTHER_BUILD has the entry point of a build with another interface, the
// other has no entry point at all.
#include "host/capture/video_output.h"

#ifdef VIDEO_PLUGIN_FIXTURE_OTHER_BUILD
extern "C" __attribute__((visibility("default"))) VideoOutput*
vortelixVideoOutputNew(int interface, const InterruptedOutputsCalls* temporaries) {
    // Its own interface is one on; it makes a writer for that alone, never for ours.
    static_cast<void>(interface);
    static_cast<void>(temporaries);
    return nullptr;
}
#else
extern "C" __attribute__((visibility("default"))) int vortelixSomethingElse() {
    return kVideoPluginInterface;
}
#endif
