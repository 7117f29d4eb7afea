#pragma once
// The closing phases: the credits screen with the fades and the sound fade-out, then the page
// left in text mode after the run.

// 255 + 255 + 200 + 255 + 2 x masterVolume frames.
void closingCredits();
// Text mode 3, the exit page in text memory, the cursor at row 24 column 1 (BIOS 23, 0).
void exitTextScreen();
