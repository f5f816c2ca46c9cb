// The console and keyboard of the unit tests: what is written is kept in
// memory as the system's own bytes, and the keyboard answers from a script.
#include "platform/console_fake.h"

#include <cstddef>
#include <cstdlib>

#include "platform/platform.h"

namespace {

struct FakeKeyboard {
  std::vector<int> escapeAnswers;
  size_t nextEscapeAnswer = 0;
  std::vector<int> keys;
  size_t nextKey = 0;
  int drainCount = 0;
};

FakeKeyboard& Keyboard() {
  static FakeKeyboard keyboard;
  return keyboard;
}

}  // namespace

std::string& FakeConsoleOutput() {
  static std::string output;
  return output;
}

void FakeConsoleReset() {
  FakeConsoleOutput().clear();
  Keyboard() = FakeKeyboard();
}

void FakeKeyboardSetEscapeAnswers(const std::vector<int>& answers) {
  FakeKeyboard& keyboard = Keyboard();
  keyboard.escapeAnswers = answers;
  keyboard.nextEscapeAnswer = 0;
}

void FakeKeyboardSetKeys(const std::vector<int>& keys) {
  FakeKeyboard& keyboard = Keyboard();
  keyboard.keys = keys;
  keyboard.nextKey = 0;
}

int FakeKeyboardDrainCount() { return Keyboard().drainCount; }

void PlatformStart() {}

void PlatformExit(int status) { std::exit(status & 0xFF); }

void ConsoleWriteText(const char* sjis, size_t length) { FakeConsoleOutput().append(sjis, length); }

void ConsoleWriteName(const char* bytes, size_t length) { FakeConsoleOutput().append(bytes, length); }

void ConsoleFlush() {}

int KeyboardEscapeHeld() {
  FakeKeyboard& keyboard = Keyboard();
  if (keyboard.nextEscapeAnswer >= keyboard.escapeAnswers.size()) return 0;
  return keyboard.escapeAnswers[keyboard.nextEscapeAnswer++];
}

// Takes the answers of KeyboardEscapeHeld up to the first 0.
void KeyboardWaitEscapeRelease() {
  while (KeyboardEscapeHeld()) {
  }
}

int KeyboardPollKey() {
  FakeKeyboard& keyboard = Keyboard();
  if (keyboard.nextKey >= keyboard.keys.size()) return 0;
  // A waiting NUL is taken out and reads as no key, as on the real console.
  return keyboard.keys[keyboard.nextKey++] & 0xFF;
}

void KeyboardDrain() {
  FakeKeyboard& keyboard = Keyboard();
  keyboard.nextKey = keyboard.keys.size();
  ++keyboard.drainCount;
}

int KeyboardReadKey() {
  FakeKeyboard& keyboard = Keyboard();
  if (keyboard.nextKey >= keyboard.keys.size()) return -1;
  return keyboard.keys[keyboard.nextKey++];
}
