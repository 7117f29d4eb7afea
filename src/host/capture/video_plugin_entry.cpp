// The video plugin's one entry point: the hosts look it up by name after loading the module, so
// FFmpeg comes in with it and not before.
#include "host/capture/video_writer.h"

extern "C" __attribute__((visibility("default"))) VideoOutput*
vortelixVideoOutputNew(int interface) {
    if (interface != kVideoPluginInterface) {
        return nullptr;
    }
    return new VideoWriter;
}
