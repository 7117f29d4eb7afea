#pragma once
// Trace events (one per call of the sound kit or key byte); the headless host writes them.
#include <string>

using TraceSink = void (*)(const std::string& event);
void traceSetSink(TraceSink sink);
// "moduleLoad NEWS.MOD", "key 3D", ... without the tick; nothing happens without a sink.
void traceEvent(const std::string& event);
