#pragma once
// What the virtual PC asks of the host it runs on. Each host (host/sdl, host/sim) defines all of
// these, and the sound kit's hostRunSetupDialog (sound/setup_frontend.h); a program links
// exactly one host.
#include <cstdint>

#include "pc/audio.h"

// Called while the program waits: delivers keyboard bytes (IRQ 1), raises IRQ 0 once per virtual
// frame while the timer is synchronised to the display, presents the screen and sleeps until the
// next event or frame. Never spins.
void hostIdle();
// The calendar time in whole seconds.
std::int32_t hostCalendarSeconds();
// Opens the display, hidden (the real host creates its window); false when none can be shown,
// and VBE is then absent.
bool hostDisplayOpen();
// The adapter changed mode (graphics: show the window; text: close it).
void hostVideoModeChanged();
// True once the user closed the window or sent SIGINT/SIGTERM.
bool hostCloseRequested();
// The audio output: open with a format and a callback, false when it cannot be opened.
bool hostAudioOpen(const AudioFormat& format, AudioCallback callback);
void hostAudioClose();
// Sample frames the callback has given that the listener has not heard yet: what the output
// buffers plus the device's own latency. 0 while the output is closed, and always headless.
std::uint32_t hostAudioLatencyFrames();
// The music changed course (a song started, the position jumped): what the output
// has mixed ahead and not played yet is stale. The host drops it when the program's pass ends,
// so the pass's other changes (panning, volume) are in what replaces it.
void hostAudioDiscardAhead();
// The sound's volume changed: what the output holds and has not played is mixed again through
// remix when the program's pass ends, so the change is heard at once, not after the queue.
void hostAudioRemixAhead(AudioRemix remix);
// Guards the audio callback's data against the main flow (no-op without a thread).
void hostAudioLock();
void hostAudioUnlock();
// The console's output for a host that shows the console itself (the real host's window when
// there is no terminal), besides the standard streams: text written to either stream, the
// screen cleared, the text page shown at exit.
void hostConsoleWrite(const char* text);
void hostConsoleClear();
void hostConsoleShowTextPage();
// Where the beam is within the current frame, 0 <= phase < 1; the last part is the retrace.
double hostRasterPhase();
