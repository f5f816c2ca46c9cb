// A console and keyboard for unit tests: output is collected in memory, and
// the keyboard answers from a script.
#pragma once

#include <string>
#include <vector>

// Everything written since the last reset: texts as their Shift-JIS bytes,
// names as given.
std::string& FakeConsoleOutput();

// Clears the output and the keyboard script.
void FakeConsoleReset();

// Answers of KeyboardEscapeHeld, one per call; 0 once they are used up.
// KeyboardWaitEscapeRelease takes them up to the first 0.
void FakeKeyboardSetEscapeAnswers(const std::vector<int>& answers);

// Keys waiting in the buffer, read by KeyboardPollKey and KeyboardReadKey
// in order; KeyboardReadKey gives -1 once they are used up. KeyboardDrain
// drops every key still waiting.
void FakeKeyboardSetKeys(const std::vector<int>& keys);

// Number of KeyboardDrain calls since the last reset.
int FakeKeyboardDrainCount();
