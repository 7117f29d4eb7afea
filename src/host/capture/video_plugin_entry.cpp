// The video plugin's one entry point: the hosts look it up by name after loading the module, so
// FFmpeg comes in with it and not before.
#include "host/capture/video_writer.h"

extern "C" __attribute__((visibility("default"))) VideoOutput*
vortelixVideoOutputNew(int interface, const InterruptedOutputsCalls* temporaries) {
    if (interface != kVideoPluginInterface) {
        return nullptr;
    }
    if (temporaries != nullptr) {
        interruptedOutputsForwardTo(*temporaries);
    }
    return new VideoWriter;
}
