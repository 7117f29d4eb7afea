#include "pc/trace.h"

namespace {
TraceSink sink = nullptr;
}

void traceSetSink(TraceSink newSink) {
    sink = newSink;
}

void traceEvent(const std::string& event) {
    if (sink != nullptr) {
        sink(event);
    }
}
