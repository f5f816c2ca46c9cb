// The real program on a pseudo-terminal: the pause prompt in key mode, the
// terminal given back on a signal, ESC stopping the scan of a file, and a
// response file typed at the terminal.

#include <gtest/gtest.h>

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "temp_tree.h"

namespace {

namespace fs = std::filesystem;

// Starts the program with args in dir, its controlling terminal and standard
// streams the slave side of a new pseudo-terminal (in modes, when given),
// with threads threads (ZEMRAK_THREADS; 0 leaves the program's default).
Child Start(const std::string& dir, const std::vector<std::string>& args, const termios* modes = nullptr,
            int threads = 0) {
  ChildSetup setup;
  setup.args = {ZEMRAK_PROGRAM};
  setup.args.insert(setup.args.end(), args.begin(), args.end());
  setup.dir = dir;
  setup.terminal = true;
  setup.terminalModes = modes;
  if (threads != 0) setup.env.push_back("ZEMRAK_THREADS=" + std::to_string(threads));
  // The threads asked for run as asked, the default too (the processors
  // online): these small trees would otherwise be scanned serially.
  setup.env.push_back("ZEMRAK_SCAN_AHEAD=always");
  Child child = StartChild(setup);
  if (child.pid < 0) std::abort();
  return child;
}

bool Cooked(int slave) {
  termios modes;
  return tcgetattr(slave, &modes) == 0 && (modes.c_lflag & ICANON) != 0 && (modes.c_lflag & ECHO) != 0;
}

// A signal while the program waits at the pause prompt, in key mode, ends
// it by that signal with the terminal's modes given back.
// The tags file of a run whose ESC stopped big.c (bigLines tags when
// scanned whole) and then tagged next.c: fewer lines than a whole scan
// gives, next.c's tag last.
static void ExpectBigStoppedAndNextTagged(const std::string& tagsPath, size_t bigLines) {
  std::ifstream tags(tagsPath, std::ios::binary);
  std::string line, last;
  size_t count = 0;
  while (std::getline(tags, line)) {
    ++count;
    last = line;
  }
  EXPECT_LE(count, bigLines);  // the scan of big.c stopped early
  EXPECT_EQ(last, "next.c(1):after\r");
}

TEST(Terminal, SignalAtThePromptGivesTheTerminalBack) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    TempDir tree;
    tree.Write("a.c", "int a;\n");
    Child t = Start(tree.path, {"/p", "a.c"});
    ASSERT_TRUE(ReadChildUntil(t, "NO=[ESC]", 10000)) << t.out;
    EXPECT_FALSE(Cooked(t.terminal));
    kill(t.pid, sig);
    ChildEnd end = WaitChild(t, 10000);
    EXPECT_EQ(sig, end.signal) << "status " << end.status;
    EXPECT_TRUE(Cooked(t.terminal));
    EXPECT_FALSE(fs::exists(tree.path + "tags"));
    CloseChild(t);
  }
}

// Return at the prompt scans the file; an ESC typed with it is seen while
// the file is scanned, which then stops with its message, and the run goes
// on to the next file.
TEST(Terminal, EscapeStopsTheScanOfTheCurrentFile) {
  TempDir tree;
  std::string big;
  for (int i = 0; i < 400000; ++i) big += "int v" + std::to_string(i) + ";\n";
  tree.Write("big.c", big);
  tree.Write("next.c", "int after;\n");
  Child t = Start(tree.path, {"/p", "big.c", "next.c"});
  ASSERT_TRUE(ReadChildUntil(t, "NO=[ESC]", 10000)) << t.out;
  ASSERT_EQ(write(t.input, "\r\x1b", 2), 2);
  // "big.c 中断" (interrupted), then the prompt of the next file.
  const std::string interrupted = "big.c \x92\x86\x92\x66";
  ASSERT_TRUE(ReadChildUntil(t, interrupted, 20000)) << t.out;
  ASSERT_TRUE(ReadChildUntil(t, "next.c : (", 20000)) << t.out;
  ASSERT_EQ(write(t.input, "\r", 1), 1);
  ChildEnd end = WaitChild(t, 20000);
  EXPECT_TRUE(end.exited && end.status == 0) << "status " << end.status << ", signal " << end.signal;
  EXPECT_TRUE(Cooked(t.terminal));
  CloseChild(t);

  ExpectBigStoppedAndNextTagged(tree.path + "tags", 400000);
}

// A response file named /dev/tty is read as typed, with echo, to the
// terminal's end-of-file key, even though the keyboard keeps the terminal
// in key mode for the run. The terminal starts without echo, so the first
// echo shows that the program is reading the response file.
TEST(Terminal, ResponseFileTypedAtTheTerminal) {
  TempDir tree;
  tree.Write("a.c", "int a;\n");
  tree.Write("b.c", "int b;\n");
  termios raw{};
  cfmakeraw(&raw);
  raw.c_cc[VEOF] = 0x04;  // Ctrl-D, as a terminal has it
  raw.c_cc[VMIN] = 1;
  Child t = Start(tree.path, {"-f/dev/tty"}, &raw);
  bool echoed = false;
  for (int i = 0; i < 200 && !echoed; ++i) {
    ASSERT_EQ(write(t.input, "\n", 1), 1);
    echoed = ReadChildUntil(t, "\n", 50);
  }
  ASSERT_TRUE(echoed) << "the response file was never read with echo: " << t.out;
  const char typed[] = "a.c, b.c\n\x04";
  ASSERT_EQ(write(t.input, typed, sizeof typed - 1), static_cast<ssize_t>(sizeof typed - 1));
  ChildEnd end = WaitChild(t, 10000);
  EXPECT_TRUE(end.exited && end.status == 0) << "status " << end.status << ", signal " << end.signal << " " << t.out;
  EXPECT_NE(t.out.find("a.c, b.c"), std::string::npos) << t.out;
  termios after{};
  ASSERT_EQ(tcgetattr(t.terminal, &after), 0);
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), 0u) << "the terminal's own modes are given back";
  CloseChild(t);
  std::ifstream tags(tree.path + "tags", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(tags)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "a.c(1):a\r\nb.c(1):b\r\n");
}

// ---- In a parallel run ---------------------------------------------------------

const std::string kStartMessage = "\x83\x5E\x83\x4F\x83\x74";  // the start of "タグファイルの作成を開始します。"

std::string ManyLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "int v" + std::to_string(i) + ";\n";
  return text;
}

// ESC held at the terminal while the files are scanned ahead on other
// threads: the file the console shows stops (its message once), and the
// next file is tagged after the key is released.
TEST(Terminal, EscapeHeldStopsTheShownFileInAParallelRun) {
  TempDir tree;
  tree.Write("big.c", ManyLines(1000000));
  tree.Write("next.c", "int after;\n");
  Child t = Start(tree.path, {"big.c", "next.c"}, nullptr, 4);
  ASSERT_TRUE(ReadChildUntil(t, kStartMessage, 10000)) << t.out;
  // Held: the terminal repeats the key until it is seen.
  const std::string interrupted = "big.c \x92\x86\x92\x66";
  for (int i = 0; i < 1000 && t.out.find(interrupted) == std::string::npos; ++i) {
    ASSERT_EQ(write(t.input, "\x1b", 1), 1);
    ReadChildUntil(t, interrupted, 20);
  }
  ASSERT_NE(t.out.find(interrupted), std::string::npos) << t.out;
  ChildEnd end = WaitChild(t, 20000);
  EXPECT_TRUE(end.exited && end.status == 0) << "status " << end.status << ", signal " << end.signal;
  EXPECT_TRUE(Cooked(t.terminal));
  CloseChild(t);
  EXPECT_EQ(t.out.find(interrupted), t.out.rfind(interrupted)) << "printed twice";
  EXPECT_EQ(t.out.find("next.c \x92\x86"), std::string::npos) << "the next file stopped too";

  ExpectBigStoppedAndNextTagged(tree.path + "tags", 1000000);
}

// SIGINT or SIGTERM while files are scanned on several threads ends the
// run by that signal, with the terminal's modes given back.
TEST(Terminal, SignalInAParallelRunGivesTheTerminalBack) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    TempDir tree;
    for (int i = 0; i < 40; ++i) tree.Write("f" + std::to_string(i) + ".c", ManyLines(100000));
    Child t = Start(tree.path, {"*.c"}, nullptr, 4);
    ASSERT_TRUE(ReadChildUntil(t, ".c\r\n", 10000)) << t.out;  // a file line: the scan has begun
    EXPECT_FALSE(Cooked(t.terminal));
    kill(t.pid, sig);
    ChildEnd end = WaitChild(t, 10000);
    EXPECT_EQ(sig, end.signal) << "status " << end.status;
    EXPECT_TRUE(Cooked(t.terminal));
    CloseChild(t);
  }
}

}  // namespace
