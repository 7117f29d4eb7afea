#pragma once
// The window as the console when the program has no terminal (started from a menu or a file
// manager): the text-mode screens (the setup dialog, the messages, the exit page) appear in it
// as they did on the PC's screen, and the last one stays until a key is pressed.
#include <SDL.h>

#include "host/shared/text_console.h"

// Decides once, before the program runs, whether the console is the window: it is when standard
// input or standard output is not a terminal. Later calls change nothing.
void textWindowDecide(bool inputIsTerminal, bool outputIsTerminal);
bool textWindowIsConsole();
// The cells the window shows in text mode.
TextConsole& textWindowConsole();
// Shows the console's cells in the window, opening it when a display can be had; false when no
// window can show them or the run is being closed.
bool textWindowShow();
// The program set the text mode: the screen is blank again.
void textWindowTextModeSet();
// At exit, before the window goes: when the window shows a text screen that holds anything, it
// stays until a key (not a modifier alone) is pressed, the window is closed or the run is ended.
void textWindowHoldAtExit();
// Whether textWindowHoldAtExit would wait: the window shows a text screen that holds anything.
bool textWindowHoldsAtExit();

enum class TextWindowInput { None, Key, Text, Closed };
// Waits up to timeoutMs for a key press or typed text for the window's text mode; window events
// are acted on meanwhile and a close request gives Closed. The cursor blinks while it waits.
TextWindowInput textWindowWait(SDL_Event& event, int timeoutMs);
