// The console and keyboard on POSIX. Output goes through one buffer made at
// start, so writing never allocates (the out-of-memory message comes this
// way too). The keyboard is the terminal on standard input, read without
// waiting in non-canonical mode; the ESC key's state is inferred from the
// ESC bytes the terminal sends.
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "common/text.h"
#include "platform/platform.h"

namespace {

// ---- Console output ------------------------------------------------------------

constexpr size_t kConsoleBufferSize = 16384;

struct Console {
  char buffer[kConsoleBufferSize];
  size_t used;
  int isTerminal;     // standard output is a terminal; -1 until known
  bool convertTexts;  // the locale is UTF-8: texts go through toUtf8
  iconv_t toUtf8;
  bool gone;          // a write failed for good (its reader has gone): output is dropped
};

Console console = {{}, 0, -1, false, reinterpret_cast<iconv_t>(-1), false};

// Writes everything, waiting when the output is non-blocking and full. An
// output that fails for good (a pipe whose reader has gone) takes nothing
// more: the console is progress, and the run goes on without it.
void WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0 && !console.gone) {
    ssize_t put = write(fd, bytes, length);
    if (put > 0) {
      bytes += put;
      length -= static_cast<size_t>(put);
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd out = {fd, POLLOUT, 0};
      poll(&out, 1, -1);
    } else {
      console.gone = true;
    }
  }
}

void FlushConsoleBuffer() {
  if (console.used == 0) return;
  WriteAll(STDOUT_FILENO, console.buffer, console.used);
  console.used = 0;
}

void AppendRaw(const char* bytes, size_t length) {
  while (length > 0) {
    if (console.used == kConsoleBufferSize) FlushConsoleBuffer();
    size_t room = kConsoleBufferSize - console.used;
    size_t part = length < room ? length : room;
    std::memcpy(console.buffer + console.used, bytes, part);
    console.used += part;
    bytes += part;
    length -= part;
  }
}

// Converts straight into the buffer. A byte that is no Shift-JIS (which no
// text of the system holds) is written as it stands rather than lost.
void AppendConverted(const char* sjis, size_t length) {
  char* in = const_cast<char*>(sjis);
  size_t inLeft = length;
  while (inLeft > 0) {
    if (kConsoleBufferSize - console.used < 8) FlushConsoleBuffer();
    char* out = console.buffer + console.used;
    size_t outLeft = kConsoleBufferSize - console.used;
    size_t result = iconv(console.toUtf8, &in, &inLeft, &out, &outLeft);
    console.used = kConsoleBufferSize - outLeft;
    if (result != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      FlushConsoleBuffer();
      continue;
    }
    AppendRaw(in, 1);
    ++in;
    --inLeft;
    iconv(console.toUtf8, nullptr, nullptr, nullptr, nullptr);
  }
}

bool OutputIsTerminal() {
  if (console.isTerminal < 0) console.isTerminal = isatty(STDOUT_FILENO) ? 1 : 0;
  return console.isTerminal == 1;
}

bool IsUtf8Codeset(const char* codeset) {
  if (codeset == nullptr) return false;
  size_t length = std::strlen(codeset);
  return (length == 5 && EqualNoCase(codeset, "UTF-8", 5)) ||
         (length == 4 && EqualNoCase(codeset, "UTF8", 4));
}

// ---- Terminal mode ---------------------------------------------------------------
// Read by the signal handlers, so plain data only.

struct termios cookedMode;  // the terminal as we found it
struct termios keyMode;     // non-canonical, no echo, Return as CR
volatile sig_atomic_t keyboardIsTerminal = 0;
volatile sig_atomic_t keyModeApplied = 0;

// Puts the terminal into key mode when we are its foreground job; a job in
// the background leaves it to the shell (and would be stopped for trying).
void ApplyKeyMode() {
  if (!keyboardIsTerminal || keyModeApplied) return;
  if (tcgetpgrp(STDIN_FILENO) != getpgrp()) return;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &keyMode) == 0) keyModeApplied = 1;
}

void RestoreCookedMode() {
  if (!keyModeApplied) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &cookedMode);
  keyModeApplied = 0;
}

// ApplyKeyMode outside a handler, safe from a stop or continue that comes
// while it runs.
void ApplyKeyModeGuarded() {
  sigset_t jobSignals, old;
  sigemptyset(&jobSignals);
  sigaddset(&jobSignals, SIGTSTP);
  sigaddset(&jobSignals, SIGCONT);
  sigprocmask(SIG_BLOCK, &jobSignals, &old);
  ApplyKeyMode();
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// A signal that ends the run: the terminal is given back, then the signal
// takes its default course (the handler was reset on entry).
void OnEndingSignal(int signal) {
  int savedErrno = errno;
  RestoreCookedMode();
  raise(signal);
  errno = savedErrno;
}

void InstallHandler(int signal, void (*handler)(int), int flags);

// Ctrl-Z: the shell gets its terminal back while we are stopped.
void OnStopSignal(int) {
  int savedErrno = errno;
  RestoreCookedMode();
  struct sigaction byDefault;
  std::memset(&byDefault, 0, sizeof byDefault);
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(SIGTSTP, &byDefault, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Continued, or never stopped (an orphaned job ignores the stop).
  InstallHandler(SIGTSTP, OnStopSignal, SA_RESTART);
  ApplyKeyMode();
  errno = savedErrno;
}

// Continued, also in the foreground after a stop in the background.
void OnContinueSignal(int) {
  int savedErrno = errno;
  ApplyKeyMode();
  errno = savedErrno;
}

void InstallHandler(int signal, void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

// A signal the run was started with ignored stays ignored.
void InstallUnlessIgnored(int signal, void (*handler)(int), int flags) {
  struct sigaction old;
  if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  InstallHandler(signal, handler, flags);
}

// ---- Keys ----------------------------------------------------------------------------

constexpr unsigned char kEsc = 0x1B;
constexpr size_t kKeyBufferSize = 256;
// How often EscapeHeld looks at the terminal during a scan: one call in
// kLookCallMask + 1 reads the clock, and the terminal is polled at most
// once in kLookEveryMs.
constexpr unsigned kLookCallMask = 63;
constexpr long long kLookEveryMs = 4;
// While ESC counts as held, each look waits this long for input, so a
// caller's loop on EscapeHeld, and the wait for the release, do not spin.
constexpr int kHeldLookMs = 10;
// ESC counts as released when no further ESC arrives within this time: a
// single press waits out the terminal's auto-repeat delay, a repeating key
// its repeat interval.
constexpr long long kReleaseAfterPressMs = 500;
constexpr long long kReleaseAfterRepeatMs = 150;
// The bytes of a key's escape sequence come together; an ESC with nothing
// after it for this long is the ESC key.
constexpr int kSequenceGapMs = 25;
// A sequence still unfinished after this long is given up.
constexpr long long kSequenceStaleMs = 200;
constexpr size_t kSequenceLimit = 32;

enum class Decode { kPlain, kAfterEsc, kControlSequence, kShiftThree };

struct Keyboard {
  unsigned char keys[kKeyBufferSize];  // keys waiting, as a ring
  size_t first;
  size_t count;
  Decode decode;
  long long decodeSince;
  size_t sequenceLength;
  bool escHeld;
  bool escRepeated;
  long long lastEsc;
  unsigned calls;
  long long lastLook;
  bool inputEnded;
};

Keyboard keyboard = {{}, 0, 0, Decode::kPlain, 0, 0, false, false, 0, 0, 0, false};

long long NowMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A full buffer drops the key, as a full keyboard buffer does.
void PushKey(unsigned char key) {
  if (keyboard.count == kKeyBufferSize) return;
  keyboard.keys[(keyboard.first + keyboard.count) % kKeyBufferSize] = key;
  ++keyboard.count;
}

int PopKey() {
  unsigned char key = keyboard.keys[keyboard.first];
  keyboard.first = (keyboard.first + 1) % kKeyBufferSize;
  --keyboard.count;
  // An ESC taken out no longer waits.
  if (key == kEsc) keyboard.escHeld = false;
  return key;
}

void PressEsc(long long now) {
  PushKey(kEsc);
  keyboard.escRepeated = keyboard.escHeld;
  keyboard.escHeld = true;
  keyboard.lastEsc = now;
}

// One byte from the terminal. Escape sequences (ESC [ ... final byte, and
// ESC O x) are the arrow and function keys: they are dropped, and their ESC
// is not the ESC key.
void DecodeByte(unsigned char byte, long long now) {
  if (keyboard.decode != Decode::kPlain && now - keyboard.decodeSince > kSequenceStaleMs) {
    if (keyboard.decode == Decode::kAfterEsc) PressEsc(keyboard.decodeSince);
    keyboard.decode = Decode::kPlain;
  }
  switch (keyboard.decode) {
    case Decode::kPlain:
      if (byte == kEsc) {
        keyboard.decode = Decode::kAfterEsc;
        keyboard.decodeSince = now;
      } else {
        PushKey(byte);
      }
      return;
    case Decode::kAfterEsc:
      if (byte == '[') {
        keyboard.decode = Decode::kControlSequence;
        keyboard.sequenceLength = 0;
        return;
      }
      if (byte == 'O') {
        keyboard.decode = Decode::kShiftThree;
        return;
      }
      PressEsc(now);
      keyboard.decode = Decode::kPlain;
      DecodeByte(byte, now);
      return;
    case Decode::kControlSequence:
      if (byte >= 0x40 && byte <= 0x7E) {
        keyboard.decode = Decode::kPlain;
        return;
      }
      if (byte >= 0x20 && byte <= 0x3F && ++keyboard.sequenceLength < kSequenceLimit) return;
      keyboard.decode = Decode::kPlain;
      DecodeByte(byte, now);
      return;
    case Decode::kShiftThree:
      keyboard.decode = Decode::kPlain;
      return;
  }
}

// Reads what the terminal holds, waiting up to timeoutMs for the first byte
// (-1: for ever). False once the input has ended (the terminal hung up).
bool TakeTerminalInput(int timeoutMs) {
  if (keyboard.inputEnded) return false;
  int wait = timeoutMs;
  bool waitedForSequence = false;
  for (;;) {
    struct pollfd in = {STDIN_FILENO, POLLIN, 0};
    int ready = poll(&in, 1, wait);
    long long now = NowMs();
    if (ready < 0) return errno == EINTR;
    if (ready == 0) {
      if (keyboard.decode == Decode::kAfterEsc) {
        PressEsc(now);
        keyboard.decode = Decode::kPlain;
      }
      return true;
    }
    unsigned char bytes[64];
    ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (got <= 0) {
      keyboard.inputEnded = true;
      return false;
    }
    for (ssize_t i = 0; i < got; ++i) DecodeByte(bytes[i], now);
    if (keyboard.decode != Decode::kAfterEsc || waitedForSequence) return true;
    // An ESC at the end of what came: the rest of a sequence, if any, is
    // a moment away. Waited for once only: a key held down repeats faster
    // than that on some terminals, and each ESC would call for another wait.
    wait = kSequenceGapMs;
    waitedForSequence = true;
  }
}

void SettleRelease(long long now) {
  if (!keyboard.escHeld) return;
  long long quiet = keyboard.escRepeated ? kReleaseAfterRepeatMs : kReleaseAfterPressMs;
  if (now - keyboard.lastEsc >= quiet) keyboard.escHeld = false;
}

void FlushAndRestore() {
  FlushConsoleBuffer();
  RestoreCookedMode();
}

}  // namespace

// ---- Process -------------------------------------------------------------------

void PlatformStart() {
  // A console pipe whose reader has gone must not end the run: the write
  // fails with EPIPE instead, and the console is dropped.
  signal(SIGPIPE, SIG_IGN);
  setlocale(LC_CTYPE, "");
  if (IsUtf8Codeset(nl_langinfo(CODESET))) {
    console.toUtf8 = iconv_open("UTF-8", "CP932");
    console.convertTexts = console.toUtf8 != reinterpret_cast<iconv_t>(-1);
  }
  console.isTerminal = isatty(STDOUT_FILENO) ? 1 : 0;

  if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &cookedMode) == 0) {
    keyMode = cookedMode;
    keyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // Return must read as CR, the key the pause prompt waits for.
    keyMode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    keyMode.c_cc[VMIN] = 1;
    keyMode.c_cc[VTIME] = 0;
    keyboardIsTerminal = 1;
    // The handlers first, so no signal can leave the terminal in key mode.
    InstallUnlessIgnored(SIGINT, OnEndingSignal, SA_RESETHAND);
    InstallUnlessIgnored(SIGTERM, OnEndingSignal, SA_RESETHAND);
    InstallUnlessIgnored(SIGHUP, OnEndingSignal, SA_RESETHAND);
    InstallUnlessIgnored(SIGQUIT, OnEndingSignal, SA_RESETHAND);
    InstallUnlessIgnored(SIGTSTP, OnStopSignal, SA_RESTART);
    InstallHandler(SIGCONT, OnContinueSignal, SA_RESTART);
    ApplyKeyModeGuarded();
  }
  std::atexit(FlushAndRestore);
}

void PlatformExit(int status) {
  FlushAndRestore();
  std::exit(status & 0xFF);
}

// ---- Console ---------------------------------------------------------------------

void ConsoleWriteText(const char* sjis, size_t length) {
  if (console.convertTexts) {
    AppendConverted(sjis, length);
  } else {
    AppendRaw(sjis, length);
  }
}

void ConsoleWriteName(const char* bytes, size_t length) { AppendRaw(bytes, length); }

// A redirected output keeps buffering: a line per file must not cost a
// system call each on a large tree.
void ConsoleFlush() {
  if (OutputIsTerminal()) FlushConsoleBuffer();
}

// ---- Keyboard ----------------------------------------------------------------------

int KeyboardEscapeHeld() {
  if (!keyModeApplied) return 0;
  if (!keyboard.escHeld) {
    if ((++keyboard.calls & kLookCallMask) != 0) return 0;
    long long now = NowMs();
    if (now - keyboard.lastLook < kLookEveryMs) return 0;
    keyboard.lastLook = now;
    TakeTerminalInput(0);
    return keyboard.escHeld ? 1 : 0;
  }
  TakeTerminalInput(kHeldLookMs);
  SettleRelease(NowMs());
  return keyboard.escHeld ? 1 : 0;
}

// Each look while the key counts as held waits up to kHeldLookMs for the
// terminal's next byte.
void KeyboardWaitEscapeRelease() {
  if (!keyModeApplied) return;
  while (keyboard.escHeld) {
    TakeTerminalInput(kHeldLookMs);
    SettleRelease(NowMs());
  }
}

int KeyboardPollKey() {
  if (!keyModeApplied) return 0;
  if (keyboard.count == 0) TakeTerminalInput(0);
  if (keyboard.count == 0) return 0;
  return PopKey();
}

void KeyboardDrain() {
  if (!keyModeApplied) return;
  tcflush(STDIN_FILENO, TCIFLUSH);
  keyboard.first = 0;
  keyboard.count = 0;
  keyboard.decode = Decode::kPlain;
  keyboard.escHeld = false;
}

int KeyboardReadKey() {
  FlushConsoleBuffer();
  if (keyboardIsTerminal) {
    for (;;) {
      if (keyboard.count > 0) return PopKey();
      if (!keyModeApplied) ApplyKeyModeGuarded();
      if (!TakeTerminalInput(-1)) return -1;
    }
  }
  // Not a terminal: one byte a key, so the answers can be scripted.
  for (;;) {
    unsigned char key;
    ssize_t got = read(STDIN_FILENO, &key, 1);
    if (got == 1) return key;
    if (got == 0) return -1;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      struct pollfd in = {STDIN_FILENO, POLLIN, 0};
      poll(&in, 1, -1);
      continue;
    }
    return -1;
  }
}
