// The keyboard operations with which the user stops the scan of a file by
// holding down ESC.
#pragma once

// 1 while ESC is held down, else 0.
int EscapeHeld();
// Returns once ESC is up, sleeping while it is held.
void WaitEscapeRelease();
// The next waiting key (1..255), taken out of the buffer; 0 when none waits.
int PollKey();
// Empties the keyboard buffer.
void DrainKeyboard();
