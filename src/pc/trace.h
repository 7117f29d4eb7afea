#pragma once
// Trace events (one per call of the sound kit or key byte); the headless host writes them.
#include <string>

using TraceSink = void (*)(const std::string& event);
void traceSetSink(TraceSink sink);
// "moduleLoad NEWS.MOD", "key 3D", ... without the tick; nothing happens without a sink.
void traceEvent(const std::string& event);

// Where a halt's "exit STATUS" goes. Called in signal context (the divide trap), so a sink does
// only async-signal-safe work: no allocation, no stdio, no locks.
using TraceHaltSink = void (*)(int status);
void traceSetHaltSink(TraceHaltSink sink);
// The event "exit STATUS" of a halt, from signal context; nothing happens without a sink.
void traceHaltEvent(int status);
