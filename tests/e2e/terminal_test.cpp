// The real program on a pseudo-terminal: the pause prompt in key mode, the
// terminal given back on a signal, ESC stopping the scan of a file, and a
// response file typed at the terminal.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct OnTerminal {
  pid_t pid = -1;
  int master = -1;
  int slave = -1;  // kept open by the test, to read the modes left behind
  std::string output;
};

// Starts the program with args in dir, its controlling terminal and standard
// streams the slave side of a new pseudo-terminal (in modes, when given).
OnTerminal Start(const std::string& dir, const std::vector<std::string>& args,
                 const termios* modes = nullptr) {
  OnTerminal t;
  if (openpty(&t.master, &t.slave, nullptr, modes, nullptr) != 0) std::abort();
  fflush(nullptr);
  t.pid = fork();
  if (t.pid == 0) {
    close(t.master);
    setsid();
    ioctl(t.slave, TIOCSCTTY, 0);
    dup2(t.slave, STDIN_FILENO);
    dup2(t.slave, STDOUT_FILENO);
    dup2(t.slave, STDERR_FILENO);
    if (t.slave > STDERR_FILENO) close(t.slave);
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("LC_ALL", "C", 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(ZEMRAK_PROGRAM));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(ZEMRAK_PROGRAM, argv.data());
    _exit(127);
  }
  return t;
}

// Reads what the program wrote until text appears or timeoutMs pass.
bool WaitFor(OnTerminal& t, const std::string& text, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (t.output.find(text) == std::string::npos) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    if (left <= 0) return false;
    pollfd p{t.master, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    char buffer[4096];
    ssize_t got = read(t.master, buffer, sizeof buffer);
    if (got <= 0) return t.output.find(text) != std::string::npos;
    t.output.append(buffer, static_cast<size_t>(got));
  }
  return true;
}

// The wait status of the program, or -1 when it does not end in time (it is
// then killed).
int Finish(OnTerminal& t, int timeoutMs) {
  int status = -1;
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    WaitFor(t, "\x01never", 10);  // keeps the terminal drained
    if (waitpid(t.pid, &status, WNOHANG) == t.pid) return status;
  }
  kill(t.pid, SIGKILL);
  waitpid(t.pid, &status, 0);
  return -1;
}

bool Cooked(int slave) {
  termios modes;
  return tcgetattr(slave, &modes) == 0 && (modes.c_lflag & ICANON) != 0 && (modes.c_lflag & ECHO) != 0;
}

void Close(OnTerminal& t) {
  close(t.master);
  close(t.slave);
}

struct Tree {
  std::string path;
  Tree() {
    path = (fs::temp_directory_path() / "zemrak-terminal-XXXXXX").string();
    if (!mkdtemp(path.data())) std::abort();
    path += "/";
  }
  ~Tree() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(path + name, std::ios::binary) << text;
  }
};

// A signal while the program waits at the pause prompt, in key mode, ends
// it by that signal with the terminal's modes given back.
TEST(Terminal, SignalAtThePromptGivesTheTerminalBack) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    Tree tree;
    tree.Write("a.c", "int a;\n");
    OnTerminal t = Start(tree.path, {"/p", "a.c"});
    ASSERT_TRUE(WaitFor(t, "NO=[ESC]", 10000)) << t.output;
    EXPECT_FALSE(Cooked(t.slave));
    kill(t.pid, sig);
    int status = Finish(t, 10000);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_TRUE(Cooked(t.slave));
    EXPECT_FALSE(fs::exists(tree.path + "tags"));
    Close(t);
  }
}

// Return at the prompt scans the file; an ESC typed with it is seen while
// the file is scanned, which then stops with its message, and the run goes
// on to the next file.
TEST(Terminal, EscapeStopsTheScanOfTheCurrentFile) {
  Tree tree;
  std::string big;
  for (int i = 0; i < 400000; ++i) big += "int v" + std::to_string(i) + ";\n";
  tree.Write("big.c", big);
  tree.Write("next.c", "int after;\n");
  OnTerminal t = Start(tree.path, {"/p", "big.c", "next.c"});
  ASSERT_TRUE(WaitFor(t, "NO=[ESC]", 10000)) << t.output;
  ASSERT_EQ(write(t.master, "\r\x1b", 2), 2);
  // "big.c 中断" (interrupted), then the prompt of the next file.
  const std::string interrupted = "big.c \x92\x86\x92\x66";
  ASSERT_TRUE(WaitFor(t, interrupted, 20000)) << t.output;
  ASSERT_TRUE(WaitFor(t, "next.c : (", 20000)) << t.output;
  ASSERT_EQ(write(t.master, "\r", 1), 1);
  int status = Finish(t, 20000);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(Cooked(t.slave));
  Close(t);

  std::ifstream tags(tree.path + "tags", std::ios::binary);
  std::string line, last;
  size_t count = 0;
  while (std::getline(tags, line)) {
    ++count;
    last = line;
  }
  EXPECT_LT(count, 400001u);  // the scan of big.c stopped early
  EXPECT_EQ(last, "next.c(1):after\r");
}

// A response file named /dev/tty is read as typed, with echo, to the
// terminal's end-of-file key, even though the keyboard keeps the terminal
// in key mode for the run. The terminal starts without echo, so the first
// echo shows that the program is reading the response file.
TEST(Terminal, ResponseFileTypedAtTheTerminal) {
  Tree tree;
  tree.Write("a.c", "int a;\n");
  tree.Write("b.c", "int b;\n");
  termios raw{};
  cfmakeraw(&raw);
  raw.c_cc[VEOF] = 0x04;  // Ctrl-D, as a terminal has it
  raw.c_cc[VMIN] = 1;
  OnTerminal t = Start(tree.path, {"-f/dev/tty"}, &raw);
  bool echoed = false;
  for (int i = 0; i < 200 && !echoed; ++i) {
    ASSERT_EQ(write(t.master, "\n", 1), 1);
    echoed = WaitFor(t, "\n", 50);
  }
  ASSERT_TRUE(echoed) << "the response file was never read with echo: " << t.output;
  const char typed[] = "a.c, b.c\n\x04";
  ASSERT_EQ(write(t.master, typed, sizeof typed - 1), static_cast<ssize_t>(sizeof typed - 1));
  int status = Finish(t, 10000);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << t.output;
  EXPECT_NE(t.output.find("a.c, b.c"), std::string::npos) << t.output;
  termios after{};
  ASSERT_EQ(tcgetattr(t.slave, &after), 0);
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), 0u) << "the terminal's own modes are given back";
  Close(t);
  std::ifstream tags(tree.path + "tags", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(tags)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "a.c(1):a\r\nb.c(1):b\r\n");
}

}  // namespace
