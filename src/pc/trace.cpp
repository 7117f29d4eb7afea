/*
 * Forwards events and halt statuses to two independently installed callbacks; installing nullptr
 * turns that one off again.
 */
#include "pc/trace.h"

namespace {
TraceSink sink = nullptr;
TraceHaltSink haltSink = nullptr;
} // namespace

void traceSetSink(TraceSink newSink) {
    sink = newSink;
}

void traceEvent(const std::string& event) {
    if (sink != nullptr) {
        sink(event);
    }
}

void traceSetHaltSink(TraceHaltSink newSink) {
    haltSink = newSink;
}

void traceHaltEvent(int status) {
    if (haltSink != nullptr) {
        haltSink(status);
    }
}
