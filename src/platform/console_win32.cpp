// The Windows console and keyboard.
//
// Output: the system's texts are Shift-JIS. A console whose output code page
// is 932, a file and a pipe get the bytes as they are; any other console gets
// them as UTF-16 through WriteConsoleW. Names are Shift-JIS as well (the file
// services spell every path in code page 932), so on such a console they are
// converted the same way and shown as the characters they are. Standard
// output is written through its handle in binary: the system makes its own
// line ends, CR LF.
//
// Keyboard: with a console for input, the ESC key is the real key state and
// keys come from the console input buffer, never echoed. With standard input
// redirected, no key is ever held or waiting, and a read takes one byte.
#include "platform/platform.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/text.h"

namespace {

constexpr UINT kShiftJisCodePage = 932;

// Output is handed on when this much is buffered, or at a flush or the exit.
constexpr size_t kOutputBufferSize = 4096;

struct ConsoleState {
  bool started = false;
  HANDLE output = INVALID_HANDLE_VALUE;
  bool outputIsConsole = false;
  bool outputIsWide = false;          // a console whose code page is not 932
  bool outputModeChanged = false;     // virtual terminal processing switched on
  DWORD savedOutputMode = 0;
  HANDLE input = INVALID_HANDLE_VALUE;
  bool inputIsConsole = false;
  std::string pending;                // bytes not yet handed on
  bool outputGone = false;            // a write failed (a pipe whose reader has gone): output is dropped
  ULONGLONG escapeAskedAt = 0;        // tick of the last key-state query
  int escapeHeld = 0;                 // its answer
};

// The one console of the process. Written by PlatformStart and the console
// and keyboard services.
ConsoleState Console;

bool IsConsoleHandle(HANDLE handle, DWORD& mode) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

void RestoreConsole() {
  if (Console.outputModeChanged) {
    SetConsoleMode(Console.output, Console.savedOutputMode);
    Console.outputModeChanged = false;
  }
}

BOOL WINAPI OnConsoleBreak(DWORD) {
  RestoreConsole();
  return FALSE;  // the default handling ends the process
}

void WriteBytes(const char* bytes, size_t length) {
  while (length > 0) {
    DWORD want = length > 0x10000 ? 0x10000 : static_cast<DWORD>(length);
    DWORD written = 0;
    if (!WriteFile(Console.output, bytes, want, &written, nullptr) || written == 0) {
      Console.outputGone = true;
      return;
    }
    bytes += written;
    length -= written;
  }
}

void WriteWide(const char* sjis, size_t length) {
  std::wstring wide;
  int count = MultiByteToWideChar(kShiftJisCodePage, 0, sjis, static_cast<int>(length), nullptr, 0);
  if (count <= 0) return;
  wide.resize(static_cast<size_t>(count));
  MultiByteToWideChar(kShiftJisCodePage, 0, sjis, static_cast<int>(length), &wide[0], count);
  const wchar_t* rest = wide.data();
  size_t left = wide.size();
  while (left > 0) {
    DWORD want = left > 8192 ? 8192 : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteConsoleW(Console.output, rest, want, &written, nullptr) || written == 0) {
      Console.outputGone = true;
      return;
    }
    rest += written;
    left -= written;
  }
}

// Length of the pending bytes that end on a whole character: a console must
// not get the lead byte of a double-byte character without its second byte.
size_t WholeCharacters(const std::string& bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    // A lead byte at the end may yet be paired with the byte that follows.
    if (IsSjisLead(static_cast<unsigned char>(bytes[i])) && i + 1 == bytes.size()) break;
    i += SjisCharLength(bytes.data(), i, bytes.size());
  }
  return i;
}

void HandOn(bool everything) {
  if (Console.pending.empty()) return;
  // The console is progress: once it cannot be written the run goes on
  // without it.
  if (Console.output == nullptr || Console.output == INVALID_HANDLE_VALUE || Console.outputGone) {
    Console.pending.clear();
    return;
  }
  size_t length = Console.pending.size();
  if (Console.outputIsConsole && !everything) length = WholeCharacters(Console.pending);
  if (Console.outputIsWide)
    WriteWide(Console.pending.data(), length);
  else
    WriteBytes(Console.pending.data(), length);
  Console.pending.erase(0, length);
}

void HandOnAtExit() {
  HandOn(true);
  RestoreConsole();
}

void Start() {
  if (Console.started) return;
  Console.started = true;
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);

  Console.output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (IsConsoleHandle(Console.output, mode)) {
    Console.outputIsConsole = true;
    Console.outputIsWide = GetConsoleOutputCP() != kShiftJisCodePage;
    // The pause prompt erases its line with ESC [1K.
    if (!(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
        SetConsoleMode(Console.output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
      Console.savedOutputMode = mode;
      Console.outputModeChanged = true;
      SetConsoleCtrlHandler(OnConsoleBreak, TRUE);
    }
  }
  Console.input = GetStdHandle(STD_INPUT_HANDLE);
  Console.inputIsConsole = IsConsoleHandle(Console.input, mode);
  std::atexit(HandOnAtExit);
}

void Buffer(const char* bytes, size_t length) {
  Start();
  Console.pending.append(bytes, length);
  if (Console.pending.size() >= kOutputBufferSize) HandOn(false);
}

// The character of a key press, 1 to 255; 0 for any other input event, for
// a key let go, and for keys that give no character (Shift, the arrows).
int KeyOf(const INPUT_RECORD& event) {
  if (event.EventType != KEY_EVENT || !event.Event.KeyEvent.bKeyDown) return 0;
  int key = static_cast<unsigned char>(event.Event.KeyEvent.uChar.AsciiChar);
  // Some consoles (Wine's on a terminal) give the ESC key without its character.
  if (key == 0 && event.Event.KeyEvent.wVirtualKeyCode == VK_ESCAPE) key = 0x1B;
  return key;
}

}  // namespace

// ---- Process -------------------------------------------------------------

void PlatformStart() { Start(); }

void PlatformExit(int status) {
  Start();
  HandOn(true);
  std::fflush(stdout);
  RestoreConsole();
  std::exit(status & 0xFF);
}

// ---- Console -------------------------------------------------------------

void ConsoleWriteText(const char* sjis, size_t length) {
  Start();
  size_t from = 0;
  for (size_t i = 0; i < length; ++i) {
    if (sjis[i] != '\n') continue;
    Buffer(sjis + from, i - from);
    Buffer("\r\n", 2);
    from = i + 1;
  }
  Buffer(sjis + from, length - from);
}

void ConsoleWriteName(const char* bytes, size_t length) { Buffer(bytes, length); }

void ConsoleFlush() {
  Start();
  if (Console.outputIsConsole) HandOn(false);
}

// ---- Keyboard ------------------------------------------------------------

int KeyboardEscapeHeld() {
  Start();
  if (!Console.inputIsConsole) return 0;
  // Called once per statement of a scan: while the key is up, the state is
  // asked at most once per tick of the system clock (about 16 ms). While it
  // is down it is asked every time, so that its release is seen at once.
  ULONGLONG now = GetTickCount64();
  if (Console.escapeHeld || now != Console.escapeAskedAt) {
    Console.escapeAskedAt = now;
    Console.escapeHeld = (GetAsyncKeyState(VK_ESCAPE) & 0x8000) ? 1 : 0;
  }
  return Console.escapeHeld;
}

void KeyboardWaitEscapeRelease() {
  Start();
  if (!Console.inputIsConsole) return;
  while ((GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0) Sleep(10);
  Console.escapeAskedAt = GetTickCount64();
  Console.escapeHeld = 0;
}

int KeyboardPollKey() {
  Start();
  if (!Console.inputIsConsole) return 0;
  for (;;) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(Console.input, &waiting) || waiting == 0) return 0;
    INPUT_RECORD event;
    DWORD got = 0;
    if (!ReadConsoleInputA(Console.input, &event, 1, &got) || got == 0) return 0;
    int key = KeyOf(event);
    if (key != 0) return key;
  }
}

void KeyboardDrain() {
  Start();
  if (Console.inputIsConsole) FlushConsoleInputBuffer(Console.input);
}

int KeyboardReadKey() {
  Start();
  if (Console.inputIsConsole) {
    for (;;) {
      INPUT_RECORD event;
      DWORD got = 0;
      if (!ReadConsoleInputA(Console.input, &event, 1, &got)) return -1;
      int key = got == 1 ? KeyOf(event) : 0;
      if (key != 0) return key;
    }
  }
  if (Console.input == nullptr || Console.input == INVALID_HANDLE_VALUE) return -1;
  unsigned char byte = 0;
  DWORD got = 0;
  if (!ReadFile(Console.input, &byte, 1, &got, nullptr) || got == 0) return -1;
  return byte;
}
