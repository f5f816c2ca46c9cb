/*
 * Runs a program or a function in a forked child with chosen streams, directory, limits, rights
 * and environment, and reports how it ended. StartChild forks and keeps the parent's ends in a
 * Child. ReadChildUntil can then follow the output, WaitChild collects the rest and reaps the
 * process, and CloseChild gives back the descriptors; RunChild does start, wait and close in that
 * order. In the child, a failed setup step that is checked ends with status 126, before the
 * program starts.
 */
#include "child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

long long NowMs() {
  // The monotonic clock keeps deadlines right when the system time is set during a wait.
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// This process's environment less its locale, then LC_ALL=C (so that the
// console gets the Shift-JIS bytes), then the setup's own entries, each
// replacing an entry of the same name.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (entry.rfind("LC_", 0) == 0 || entry.rfind("LANG=", 0) == 0 || entry.rfind("LANGUAGE=", 0) == 0)
      continue;
    env.push_back(entry);
  }
  env.push_back("LC_ALL=C");
  for (const std::string& entry : extra) {
    // The name keeps its '=': "PATH=/x" gives "PATH=", which leaves an entry such as "PATH_X=1"
    // alone.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    for (auto it = env.begin(); it != env.end();)
      it = it->compare(0, name.size(), name) == 0 ? env.erase(it) : it + 1;
    env.push_back(entry);
  }
  return env;
}

// A pipe whose ends a program the child starts does not inherit (the
// standard streams it is put onto are copies without the flag).
bool MakePipe(int ends[2]) {
  if (pipe(ends) != 0) return false;
  for (int i = 0; i < 2; ++i) fcntl(ends[i], F_SETFD, FD_CLOEXEC);
  return true;
}

void OpenOnto(const char* path, int flags, int target) {
  int fd = open(path, flags, 0644);
  if (fd < 0 || dup2(fd, target) < 0) _exit(126);
  // open may return the target itself if that descriptor was closed; closing it then would lose
  // the stream just set up.
  if (fd != target) close(fd);
}

// In the child: everything the setup asks for, then the program or the
// body. Never returns.
[[noreturn]] void BecomeChild(const ChildSetup& setup, std::vector<std::string>& env, int in[2], int out[2],
                              int master, int slave) {
  if (setup.terminal) {
    close(master);
    // Only a session leader without a controlling terminal can take one, so setsid comes before
    // TIOCSCTTY.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    for (int target : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(slave, target);
    if (slave > STDERR_FILENO) close(slave);
  } else {
    if (setup.stdinPipe) {
      dup2(in[0], STDIN_FILENO);
      close(in[0]);
      // A body runs without an exec, so close-on-exec does not help it: with its own copy of the
      // write end open, it would never see its input end.
      close(in[1]);
    } else {
      OpenOnto(setup.stdinPath.empty() ? "/dev/null" : setup.stdinPath.c_str(), O_RDONLY, STDIN_FILENO);
    }
    if (setup.stdoutPipe) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
    } else if (setup.stdoutFd >= 0) {
      if (dup2(setup.stdoutFd, STDOUT_FILENO) < 0) _exit(126);
    } else if (!setup.stdoutPath.empty()) {
      OpenOnto(setup.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
    }
    if (!setup.stderrPath.empty())
      OpenOnto(setup.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
  }
  // The streams are opened by now, so relative stream paths start from the parent's directory, and
  // neither the limits nor the dropped rights below affect opening them.
  if (!setup.dir.empty() && chdir(setup.dir.c_str()) != 0) _exit(126);
  if (setup.openFiles != 0) {
    struct rlimit limit = {setup.openFiles, setup.openFiles};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
  }
  if (setup.addressSpace != 0) {
    struct rlimit limit = {setup.addressSpace, setup.addressSpace};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
  }
  if (setup.stack != 0) {
    struct rlimit limit = {setup.stack, setup.stack};
    if (setrlimit(RLIMIT_STACK, &limit) != 0) _exit(126);
  }
  if (setup.unprivileged && geteuid() == 0) {
    // The groups go first: after setuid the process no longer has the right to change them.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
  }
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  if (setup.args.empty()) {
    environ = envp.data();
    if (setup.body) setup.body();
    _exit(120);  // the body was to end the process itself
  }
  std::vector<char*> argv;
  std::vector<std::string> args = setup.args;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // No PATH search is made, and a relative program path starts from setup.dir. execve returns only
  // on failure.
  execve(argv[0], argv.data(), envp.data());
  std::fprintf(stderr, "exec %s: %s\n", argv[0], std::strerror(errno));
  _exit(127);
}

// Reads what waits on fd without blocking; false once fd has ended.
bool DrainReady(int fd, std::string& into, int waitMs) {
  struct pollfd ready = {fd, POLLIN, 0};
  // A timeout or a failed poll counts as "not ended", so true does not mean that anything was
  // read.
  if (poll(&ready, 1, waitMs) <= 0) return true;
  char buffer[65536];
  ssize_t got = read(fd, buffer, sizeof buffer);
  // A read of 0 bytes is the end of a pipe; a terminal whose slave side is closed gives an error
  // instead, which ends it too.
  if (got <= 0) return got < 0 && errno == EINTR;
  into.append(buffer, static_cast<size_t>(got));
  return true;
}

}  // namespace

bool UnderValgrind() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload != nullptr && std::strstr(preload, "vgpreload") != nullptr;
}

Child StartChild(const ChildSetup& setup) {
  Child child;
  std::vector<std::string> env = ChildEnvironment(setup.env);
  int in[2] = {-1, -1}, out[2] = {-1, -1};
  int master = -1, slave = -1;
  if (setup.terminal) {
    if (openpty(&master, &slave, nullptr, setup.terminalModes, nullptr) != 0) return child;
  } else {
    if (setup.stdinPipe && !MakePipe(in)) return child;
    if (setup.stdoutPipe && !MakePipe(out)) return child;
  }
  // Text still in stdio buffers would be copied into the child by fork and could come out twice.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) BecomeChild(setup, env, in, out, master, slave);
  child.pid = pid;
  if (setup.terminal) {
    // One descriptor serves both directions, hence the input != output tests before each close of
    // the input.
    child.input = child.output = master;
    child.terminal = slave;
  } else {
    if (setup.stdinPipe) {
      close(in[0]);
      child.input = in[1];
    }
    if (setup.stdoutPipe) {
      // While the parent held this write end, reading the output would never reach its end.
      close(out[1]);
      child.output = out[0];
    }
  }
  if (pid < 0) CloseChild(child);
  return child;
}

bool ReadFdUntil(int fd, std::string& into, const std::string& text, int timeoutMs) {
  const long long deadline = NowMs() + timeoutMs;
  // The whole collected text is searched, so a match split over two reads is found, and one
  // already there returns without reading.
  while (into.find(text) == std::string::npos) {
    const long long left = deadline - NowMs();
    if (left <= 0) return false;
    struct pollfd ready = {fd, POLLIN, 0};
    int got = poll(&ready, 1, static_cast<int>(left));
    if (got < 0 && errno != EINTR) return false;
    if (got <= 0) continue;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return into.find(text) != std::string::npos;
    into.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

bool ReadChildUntil(Child& child, const std::string& text, int timeoutMs) {
  return child.output >= 0 && ReadFdUntil(child.output, child.out, text, timeoutMs);
}

ChildEnd WaitChild(Child& child, int timeoutMs) {
  ChildEnd end;
  if (child.pid < 0) return end;
  end.started = true;
  // Closing the input lets a child that reads to the end of it finish.
  if (child.input >= 0 && child.input != child.output) {
    close(child.input);
    child.input = -1;
  }
  if (UnderValgrind()) timeoutMs *= 5;
  const long long deadline = NowMs() + timeoutMs;
  bool reading = child.output >= 0;
  int wait = 0;
  for (;;) {
    // Polling lets the output be drained between checks; a child that fills the pipe would
    // otherwise block in write until the deadline.
    pid_t done = waitpid(child.pid, &wait, WNOHANG);
    if (done == child.pid) break;
    if (done < 0 && errno != EINTR) return end;
    if (NowMs() >= deadline) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, &wait, 0);
      end.hung = true;
      break;
    }
    if (reading) {
      // Once ended, the output is not polled again, as poll would return at once and the loop
      // would spin.
      reading = DrainReady(child.output, child.out, 5);
    } else {
      struct timespec pause = {0, 5000000};
      nanosleep(&pause, nullptr);
    }
  }
  // What the child wrote last; a terminal whose slave the test still holds
  // never ends, so only what waits already is taken.
  while (child.output >= 0) {
    size_t before = child.out.size();
    // DrainReady also returns true when nothing waits, so an unchanged size is what stops the
    // loop.
    if (!DrainReady(child.output, child.out, 0) || child.out.size() == before) break;
  }
  child.pid = -1;
  // Exit 3 gives status 3 and signal 0; a SIGKILL gives status -1 and signal 9. A child that exits
  // just before the watchdog's kill keeps its own status, with hung set.
  end.exited = WIFEXITED(wait);
  end.status = end.exited ? WEXITSTATUS(wait) : -1;
  end.signal = WIFSIGNALED(wait) ? WTERMSIG(wait) : 0;
  return end;
}

void CloseChild(Child& child) {
  if (child.input >= 0 && child.input != child.output) close(child.input);
  if (child.output >= 0) close(child.output);
  if (child.terminal >= 0) close(child.terminal);
  // The reset makes a second call do nothing. The process itself is neither killed nor waited for
  // here.
  child.input = child.output = child.terminal = -1;
}

ChildEnd RunChild(const ChildSetup& setup, int watchdogSeconds) {
  Child child = StartChild(setup);
  // After a failed start this returns at once with started not set.
  ChildEnd end = WaitChild(child, watchdogSeconds * 1000);
  CloseChild(child);
  return end;
}
