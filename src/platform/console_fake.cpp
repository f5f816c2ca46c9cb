// PLACEHOLDER: replaced by the scripted console and keyboard.
#include "platform/console_fake.h"
#include "platform/platform.h"
#include <cstdlib>
static std::string output;
std::string& FakeConsoleOutput() { return output; }
void FakeConsoleReset() { output.clear(); }
void FakeKeyboardSetEscapeAnswers(const std::vector<int>&) {}
void FakeKeyboardSetKeys(const std::vector<int>&) {}
int FakeKeyboardDrainCount() { return 0; }
void PlatformStart() {}
void PlatformExit(int status) { std::exit(status & 0xFF); }
void ConsoleWriteText(const char* s, size_t n) { output.append(s, n); }
void ConsoleWriteName(const char* s, size_t n) { output.append(s, n); }
void ConsoleFlush() {}
int KeyboardEscapeHeld() { return 0; }
int KeyboardPollKey() { return 0; }
void KeyboardDrain() {}
int KeyboardReadKey() { return -1; }
