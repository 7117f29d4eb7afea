#pragma once
// The console: the terminal the program was started from.

// Clears the text screen; writes nothing when standard output is not a terminal or is a dumb one.
void consoleClear();
// Writes text to standard output / standard error, flushed at once.
void consoleWrite(const char* text);
void consoleWriteError(const char* text);
// The same for interrupt routines that run in signal context (the divide trap): one write(2),
// no stdio.
void consoleWriteErrorFromInterrupt(const char* text);
// Shows the text page of text memory on the console with its colours and puts the cursor where
// the BIOS cursor is; plain text where colours are not wanted (NO_COLOR, TERM=dumb), and lines
// instead of placed rows where nothing can be placed (not a terminal, TERM=dumb). Called at
// process exit when the page holds anything.
void consoleShowTextPage();
