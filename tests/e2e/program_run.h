// The end-to-end runs of the real program in a fresh directory: the child
// with its limits, the captured console, and the reading of the tags it
// wrote. Shared by the fault tests.
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_tree.h"

struct RunOptions {
  rlim_t openFiles = 0;     // RLIMIT_NOFILE for the child; 0 keeps the inherited one
  rlim_t addressSpace = 0;  // RLIMIT_AS in bytes; 0 keeps the inherited one
  bool unprivileged = false;
  int watchdogSeconds = 20;
  int stdoutFd = -1;  // the child's standard output; -1 writes it to a file
  int threads = 0;  // ZEMRAK_THREADS for the child; 0 leaves the program's default
  rlim_t stack = 0;  // RLIMIT_STACK in bytes; 0 keeps the inherited one
};

struct RunResult {
  bool finished = false;  // ended by itself before the watchdog
  bool exited = false;    // ended with an exit status, not a signal
  int status = -1;
  int signal = 0;         // the signal that ended it, or 0
  std::string out;
  std::string err;
};

// A fresh directory: run/ is where the program runs, the captured output
// lies beside it.
struct Sandbox {
  TempDir root;
  std::filesystem::path run = root.MakeDir("run");

  void Write(const std::string& relative, const std::string& bytes) const { root.Write("run/" + relative, bytes); }
  std::string Tags() const { return root.Read("run/tags"); }
  bool HasTags() const { return std::filesystem::exists(run / "tags"); }
};

// Runs the program in box.run with args; a run that could not start or
// hung fails the test.
RunResult RunProgram(const Sandbox& box, const std::vector<std::string>& args, const RunOptions& options = {});

// The lines of a tags file, each checked to end in CR LF.
std::vector<std::string> TagLines(const std::string& bytes);

// The status and the start of both outputs, for a failure message.
std::string Describe(const RunResult& r);

// f0.c includes f1.h, which includes f2.h, and so on: "int vN;" stands
// before each include and "int wN;" after it, so the tags show how deep the
// chain was followed and that every file went on after its include.
void WriteChain(const Sandbox& box, int length);

// The number of files followed, or -1 when the tags are not v0..vK then
// wK..w0 with their file names and lines.
int FollowedDepth(const std::vector<std::string>& lines);
