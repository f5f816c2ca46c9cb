// Child processes for the tests that run the real program, or a piece of
// the real console in a process of its own: standard streams as the test
// chooses them, and a watchdog, so that a child that hangs is killed and
// fails its test instead of stopping the whole run. POSIX only.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

struct ChildSetup {
  // The program and its arguments; args[0] is an absolute path. When args
  // is empty, body runs in the child instead and must end the process.
  std::vector<std::string> args;
  std::function<void()> body;
  std::string dir;  // current directory of the child; "" keeps the test's
  // NAME=value entries put over the environment every child gets (this
  // process's, less its locale variables, with LC_ALL=C).
  std::vector<std::string> env;

  // Standard input: the file stdinPath, or /dev/null when it is "", or a
  // pipe the test writes (Child::input) when stdinPipe is set.
  std::string stdinPath;
  bool stdinPipe = false;
  // Standard output and error: into these files ("": kept as the test's),
  // or standard output into a pipe the test reads (Child::output), or onto
  // a descriptor of the test's own (a pipe whose reader the test controls).
  std::string stdoutPath;
  std::string stderrPath;
  bool stdoutPipe = false;
  int stdoutFd = -1;
  // All three standard streams on the slave side of a new pseudo-terminal,
  // which becomes the child's controlling terminal in a session of its own.
  // Overrides the choices above. The terminal starts in terminalModes when
  // given, else in the system's default modes.
  bool terminal = false;
  const termios* terminalModes = nullptr;

  rlim_t openFiles = 0;     // RLIMIT_NOFILE; 0 keeps the inherited one
  rlim_t addressSpace = 0;  // RLIMIT_AS in bytes; 0 keeps the inherited one
  rlim_t stack = 0;         // RLIMIT_STACK in bytes; 0 keeps the inherited one
  bool unprivileged = false;  // when run as root: uid and gid 65534
};

struct Child {
  pid_t pid = -1;     // -1 when the child could not be started
  int input = -1;     // writes to the child's standard input (pipe or terminal)
  int output = -1;    // reads the child's standard output (pipe or terminal)
  int terminal = -1;  // the terminal's slave side, kept to read its modes
  std::string out;    // what was read from output so far
};

struct ChildEnd {
  bool started = false; // false when the child could not be started
  bool hung = false;    // killed by the watchdog
  bool exited = false;  // ended with an exit status
  int status = -1;      // the exit status, or -1
  int signal = 0;       // the signal that ended it, or 0
};

// The user and group an unprivileged child takes.
constexpr uid_t kNobody = 65534;

// True when this process runs under valgrind; children's watchdogs then
// allow five times as long.
bool UnderValgrind();

// Starts the child. Its descriptors other than the three standard ones are
// not inherited from the test's pipes.
Child StartChild(const ChildSetup& setup);

// Reads the child's output into child.out until it holds text, the output
// ends, or timeoutMs pass; true when text came.
bool ReadChildUntil(Child& child, const std::string& text, int timeoutMs);

// Reads fd into into until into holds text, fd ends, or timeoutMs pass;
// true when text came.
bool ReadFdUntil(int fd, std::string& into, const std::string& text, int timeoutMs);

// Waits for the child to end, reading its output meanwhile so that it never
// blocks on a full pipe; a child still running after timeoutMs is killed
// and reported hung. Closes the test's side of its standard input first.
ChildEnd WaitChild(Child& child, int timeoutMs);

// Closes what the test holds of the child (pipes, the terminal).
void CloseChild(Child& child);

// A whole run: started, its standard input ended, waited for with a
// watchdog of watchdogSeconds. What went to files is read by the caller.
ChildEnd RunChild(const ChildSetup& setup, int watchdogSeconds);
