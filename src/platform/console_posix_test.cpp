// The real console and keyboard, each case in a child process: with its
// standard streams on pipes, or on a pseudo-terminal that the test types
// into and whose modes it inspects.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "child_process.h"
#include "platform/platform.h"

namespace {

// "中断 ファイル" and a line feed in Shift-JIS, and the same in UTF-8.
const char kSjisText[] = "\x92\x86\x92\x66 \x83\x74\x83\x40\x83\x43\x83\x8B\n";
const char kUtf8Text[] =
    "\xE4\xB8\xAD\xE6\x96\xAD \xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\n";
// A name in Shift-JIS, which must reach the console unchanged.
const char kSjisName[] = "\x95\x5C\\\x83\x74.c";

long long NowMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void SleepMs(int ms) {
  struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0) {
  }
}

void WriteString(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t put = write(fd, text.data() + done, text.size() - done);
    if (put <= 0) return;
    done += static_cast<size_t>(put);
  }
}

// ---- Standard streams on pipes -------------------------------------------------

// A child running body with its standard input and output on pipes, its
// locale as given.
Child StartPiped(const char* locale, void (*body)()) {
  ChildSetup setup;
  setup.body = body;
  setup.env = {std::string("LC_ALL=") + locale};
  setup.stdinPipe = true;
  setup.stdoutPipe = true;
  Child child = StartChild(setup);
  if (child.pid < 0) std::abort();
  return child;
}

void WriteTextsAndNames() {
  PlatformStart();
  // Far more than the console keeps at once, so it is handed on in parts.
  for (int i = 0; i < 3000; ++i) {
    ConsoleWriteText(kSjisText, sizeof kSjisText - 1);
    ConsoleWriteName(kSjisName, sizeof kSjisName - 1);
    ConsoleWriteText("\x1b[1K\r\\~", 7);
  }
  PlatformExit(0);
}

TEST(ConsolePosix, TextsInTheLocaleCharsetNamesAsTheyAre) {
  struct Case {
    const char* locale;
    const char* text;
  };
  const Case cases[] = {{"C.utf8", kUtf8Text}, {"C", kSjisText}, {"POSIX", kSjisText}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    std::string expected;
    for (int i = 0; i < 3000; ++i) expected += std::string(c.text) + kSjisName + "\x1b[1K\r\\~";
    Child child = StartPiped(c.locale, WriteTextsAndNames);
    ChildEnd end = WaitChild(child, 20000);
    CloseChild(child);
    EXPECT_TRUE(end.exited && end.status == 0);
    EXPECT_EQ(child.out.size(), expected.size());
    EXPECT_TRUE(child.out == expected);
  }
}

void AnswerFromPipedInput() {
  PlatformStart();
  std::string seen;
  int held = 0;
  for (int i = 0; i < 100000; ++i) held |= KeyboardEscapeHeld();
  seen += std::to_string(held) + " " + std::to_string(KeyboardPollKey());
  KeyboardDrain();
  for (int i = 0; i < 6; ++i) seen += " " + std::to_string(KeyboardReadKey());
  ConsoleWriteName(seen.data(), seen.size());
  PlatformExit(-1);
}

// The pause prompt can be scripted: one byte a key, the end of the input
// as -1, and nothing taken by the polls or the drain.
TEST(ConsolePosix, KeysFromAPipeAreReadOneByteAKey) {
  Child child = StartPiped("C", AnswerFromPipedInput);
  WriteString(child.input, std::string("ab\r\x1b", 4) + std::string(1, '\0'));
  ChildEnd end = WaitChild(child, 20000);
  CloseChild(child);
  EXPECT_EQ(child.out, "0 0 97 98 13 27 0 -1");
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.status, 255);
}

void PromptThenKey() {
  PlatformStart();
  ConsoleWriteText("prompt? ", 8);
  int key = KeyboardReadKey();
  std::string answer = "[" + std::to_string(key) + "]";
  ConsoleWriteName(answer.data(), answer.size());
  PlatformExit(0);
}

// The prompt must be out before the wait for its answer begins, also when
// the output is not a terminal.
TEST(ConsolePosix, PromptIsWrittenBeforeTheKeyIsAwaited) {
  Child child = StartPiped("C", PromptThenKey);
  ReadChildUntil(child, "prompt? ", 5000);
  EXPECT_EQ(child.out, "prompt? ");
  WriteString(child.input, "\r");
  WaitChild(child, 20000);
  CloseChild(child);
  EXPECT_EQ(child.out, "prompt? [13]");
}

// ---- On a terminal ------------------------------------------------------------------

// A child whose controlling terminal and standard streams are the slave side
// of a pseudo-terminal. The body runs in a process group of its own, made
// the terminal's foreground job or left in the background; its parent stays
// in the session, so job-control stops act on it as they would under a
// shell. The test keeps the slave open to read the terminal's modes.
struct TerminalChild {
  Child process;        // the session leader, on the terminal
  int master;
  int slave;
  int reports;          // lines written by the body, then "status N" for its end
  std::string pending;  // read from reports, not yet taken as a line
};

TerminalChild StartOnTerminal(bool foreground, void (*body)(int reports)) {
  int reports[2];
  if (pipe(reports) != 0) std::abort();
  ChildSetup setup;
  setup.terminal = true;
  setup.body = [foreground, body, reports] {
    close(reports[0]);
    pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      if (foreground) {
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(STDIN_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
      }
      body(reports[1]);
      _exit(120);
    }
    int status = 0;
    waitpid(job, &status, 0);
    dprintf(reports[1], "status %d\n", status);
    _exit(0);
  };
  Child process = StartChild(setup);
  if (process.pid < 0) std::abort();
  close(reports[1]);
  return TerminalChild{process, process.output, process.terminal, reports[0], std::string()};
}

// The next line the body reported, without its line feed; "<none>" when
// none came in time.
std::string NextLine(TerminalChild& child, int timeoutMs) {
  if (child.pending.find('\n') == std::string::npos)
    ReadFdUntil(child.reports, child.pending, "\n", timeoutMs);
  size_t end = child.pending.find('\n');
  if (end == std::string::npos) return "<none>";
  std::string line = child.pending.substr(0, end);
  child.pending.erase(0, end + 1);
  return line;
}

// Waits for the body's end and gives its wait status, or -1 when it did not
// end in time. The slave stays open, for the modes left behind.
int WaitOnTerminal(TerminalChild& child) {
  std::string line = NextLine(child, 10000);
  int status = line.rfind("status ", 0) == 0 ? std::atoi(line.c_str() + 7) : -1;
  WaitChild(child.process, status == -1 ? 0 : 10000);
  return status;
}

void CloseTerminal(TerminalChild& child) {
  CloseChild(child.process);
  close(child.reports);
}

bool InKeyMode(int slave) {
  struct termios mode;
  if (tcgetattr(slave, &mode) != 0) return false;
  return (mode.c_lflag & (ICANON | ECHO)) == 0 && (mode.c_iflag & ICRNL) == 0;
}

bool InCookedMode(int slave) {
  struct termios mode;
  if (tcgetattr(slave, &mode) != 0) return false;
  return (mode.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO) && (mode.c_iflag & ICRNL) != 0;
}

// Waits until the terminal is in the mode asked for, since a signal's
// handler runs in its own time.
bool BecomesMode(int slave, bool keyMode) {
  long long deadline = NowMs() + 5000;
  while (NowMs() < deadline) {
    if (keyMode ? InKeyMode(slave) : InCookedMode(slave)) return true;
    SleepMs(5);
  }
  return false;
}

void Report(int reports, const std::string& line) { WriteString(reports, line + "\n"); }

// Spins on EscapeHeld as the scan does for up to ms; true when it said 1.
bool EscapeSeenWithin(int ms) {
  long long deadline = NowMs() + ms;
  while (NowMs() < deadline)
    if (KeyboardEscapeHeld()) return true;
  return false;
}

long long CpuMs() {
  struct timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// How long EscapeHeld keeps saying 1, in ms; -1 when it never lets go.
long long HeldFor(int limitMs) {
  long long start = NowMs();
  while (KeyboardEscapeHeld())
    if (NowMs() - start > limitMs) return -1;
  return NowMs() - start;
}

void EscapeAndArrows(int reports) {
  PlatformStart();
  Report(reports, "ready");

  // An arrow key (ESC [ A), then a plain key.
  bool arrowAsEsc = EscapeSeenWithin(300);
  int key = KeyboardPollKey();
  int next = KeyboardPollKey();
  Report(reports, "arrow " + std::to_string(arrowAsEsc) + " " + std::to_string(key) + " " +
                      std::to_string(next));

  // One press of ESC: held, then released, its byte left in the buffer.
  bool held = EscapeSeenWithin(3000);
  long long heldFor = HeldFor(3000);
  key = KeyboardPollKey();
  next = KeyboardPollKey();
  Report(reports, "press " + std::to_string(held) + " " + std::to_string(heldFor >= 0) + " " +
                      std::to_string(key) + " " + std::to_string(next));

  // The wait for the release of a single press: it lasts until the press
  // counts as released, and sleeps meanwhile instead of spinning.
  held = EscapeSeenWithin(3000);
  long long wallStart = NowMs();
  long long cpuStart = CpuMs();
  KeyboardWaitEscapeRelease();
  long long wall = NowMs() - wallStart;
  long long cpu = CpuMs() - cpuStart;
  Report(reports, "wait " + std::to_string(held) + " " + std::to_string(KeyboardEscapeHeld()) + " " +
                      std::to_string(wall >= 200) + " " + std::to_string(cpu * 4 < wall) + " " +
                      std::to_string(KeyboardPollKey()));

  // ESC repeating for a second counts as held all that time.
  held = EscapeSeenWithin(3000);
  heldFor = HeldFor(5000);
  Report(reports, "repeat " + std::to_string(held) + " " + std::to_string(heldFor));

  // Keys taken in by the polling are gone after a drain.
  EscapeSeenWithin(300);
  KeyboardDrain();
  Report(reports, "drain " + std::to_string(KeyboardPollKey()));

  // The key read of the pause prompt: an arrow is no key, Return is CR.
  int first = KeyboardReadKey();
  int second = KeyboardReadKey();
  int third = KeyboardReadKey();
  Report(reports, "read " + std::to_string(first) + " " + std::to_string(second) + " " +
                      std::to_string(third));
  PlatformExit(0);
}

TEST(ConsolePosixTerminal, EscapeHeldArrowKeysDrainAndKeyRead) {
  TerminalChild child = StartOnTerminal(true, EscapeAndArrows);
  ASSERT_EQ(NextLine(child, 5000), "ready");
  EXPECT_TRUE(InKeyMode(child.slave));

  WriteString(child.master, "\x1b[Az");
  EXPECT_EQ(NextLine(child, 5000), "arrow 0 122 0");

  WriteString(child.master, "\x1b");
  EXPECT_EQ(NextLine(child, 8000), "press 1 1 27 0");

  WriteString(child.master, "\x1b");
  EXPECT_EQ(NextLine(child, 8000), "wait 1 0 1 1 27");

  for (int i = 0; i < 34; ++i) {
    WriteString(child.master, "\x1b");
    SleepMs(30);
  }
  std::string repeat = NextLine(child, 8000);
  ASSERT_EQ(repeat.rfind("repeat 1 ", 0), 0u) << repeat;
  // The repeats ran for about a second; a release between two of them
  // would end the hold after the first few.
  EXPECT_GE(std::atoll(repeat.c_str() + 9), 700) << repeat;

  WriteString(child.master, "abc");
  EXPECT_EQ(NextLine(child, 5000), "drain 0");

  WriteString(child.master, "\x1b[B");
  SleepMs(50);
  WriteString(child.master, "x");
  SleepMs(50);
  WriteString(child.master, "\r");
  SleepMs(50);
  WriteString(child.master, "\x1b");
  EXPECT_EQ(NextLine(child, 5000), "read 120 13 27");

  int status = WaitOnTerminal(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(InCookedMode(child.slave));
  CloseTerminal(child);
}

void WaitForSignals(int reports) {
  PlatformStart();
  Report(reports, "ready");
  for (;;) {
    // Reading as the pause prompt does; Ctrl-C must still interrupt.
    if (KeyboardReadKey() == 'x') PlatformExit(3);
  }
}

// Whatever ends the run, the terminal is left as it was found.
TEST(ConsolePosixTerminal, TerminalRestoredOnEveryEnd) {
  struct Case {
    const char* name;
    int signal;        // sent to the job; 0 for none
    const char* keys;  // typed at the terminal
    int endSignal;     // the signal that ended it, or 0 for exit status 3
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, "", SIGTERM},
      {"Ctrl-C", 0, "\x03", SIGINT},
      {"SIGHUP", SIGHUP, "", SIGHUP},
      {"exit", 0, "x", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalChild child = StartOnTerminal(true, WaitForSignals);
    ASSERT_EQ(NextLine(child, 5000), "ready");
    EXPECT_TRUE(InKeyMode(child.slave));
    pid_t job = tcgetpgrp(child.master);
    if (c.signal != 0) kill(-job, c.signal);
    WriteString(child.master, c.keys);
    int status = WaitOnTerminal(child);
    if (c.endSignal != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.endSignal) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    }
    EXPECT_TRUE(InCookedMode(child.slave));
    CloseTerminal(child);
  }
}

void StayInForeground(int reports) {
  PlatformStart();
  Report(reports, "ready");
  for (;;) {
    KeyboardEscapeHeld();
    SleepMs(1);
  }
}

// Ctrl-Z gives the shell its terminal back; going on takes key mode again.
TEST(ConsolePosixTerminal, StopAndContinue) {
  TerminalChild child = StartOnTerminal(true, StayInForeground);
  ASSERT_EQ(NextLine(child, 5000), "ready");
  ASSERT_TRUE(InKeyMode(child.slave));
  pid_t job = tcgetpgrp(child.master);
  WriteString(child.master, "\x1a");  // Ctrl-Z
  EXPECT_TRUE(BecomesMode(child.slave, false));
  kill(-job, SIGCONT);
  EXPECT_TRUE(BecomesMode(child.slave, true));
  kill(-job, SIGTERM);
  int status = WaitOnTerminal(child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(InCookedMode(child.slave));
  CloseTerminal(child);
}

void StartInBackground(int reports) {
  PlatformStart();
  int held = 0;
  for (int i = 0; i < 100000; ++i) held |= KeyboardEscapeHeld();
  Report(reports, "started " + std::to_string(held) + " " + std::to_string(KeyboardPollKey()));
  PlatformExit(0);
}

// A job started in the background leaves the terminal alone: it is neither
// stopped for changing it nor does it read the keys meant for the shell.
TEST(ConsolePosixTerminal, BackgroundJobLeavesTheTerminalAlone) {
  TerminalChild child = StartOnTerminal(false, StartInBackground);
  WriteString(child.master, "\x1b");
  EXPECT_EQ(NextLine(child, 5000), "started 0 0");
  EXPECT_TRUE(InCookedMode(child.slave));
  int status = WaitOnTerminal(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  CloseTerminal(child);
}

}  // namespace
