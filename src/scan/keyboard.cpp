/*
 * Each keyboard operation passes straight to the platform layer; no state is kept here.
 */
#include "scan/keyboard.h"

#include "platform/platform.h"

int EscapeHeld() { return KeyboardEscapeHeld(); }

void WaitEscapeRelease() { KeyboardWaitEscapeRelease(); }

int PollKey() { return KeyboardPollKey(); }

void DrainKeyboard() { KeyboardDrain(); }
