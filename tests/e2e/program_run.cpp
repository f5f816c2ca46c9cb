/*
 * Runs the program as a child process and turns what it leaves behind into values a test can
 * compare. RunProgram fills a ChildSetup from the options, waits in RunChild, then reads the
 * captured output back from the sandbox root. WriteChain and FollowedDepth are a pair: the second
 * expects the exact file names, variable names and line positions the first writes, so change them
 * together.
 */
#include "program_run.h"

#include <gtest/gtest.h>

#include "child_process.h"

RunResult RunProgram(const Sandbox& box, const std::vector<std::string>& args, const RunOptions& options) {
  ChildSetup setup;
  setup.args = {ZEMRAK_PROGRAM};
  setup.args.insert(setup.args.end(), args.begin(), args.end());
  setup.dir = box.run.string();
  setup.stdoutPath = box.root.path + "stdout";
  setup.stdoutFd = options.stdoutFd;
  setup.stderrPath = box.root.path + "stderr";
  setup.openFiles = options.openFiles;
  setup.addressSpace = options.addressSpace;
  setup.stack = options.stack;
  setup.unprivileged = options.unprivileged;
  if (options.threads != 0) setup.env.push_back("ZEMRAK_THREADS=" + std::to_string(options.threads));
  // The threads asked for run as asked, the default too (the processors
  // online): these small trees would otherwise be scanned serially.
  setup.env.push_back("ZEMRAK_SCAN_AHEAD=always");
  ChildEnd end = RunChild(setup, options.watchdogSeconds);
  RunResult result;
  // A child ended by a signal before the watchdog still counts as finished; exited tells the
  // difference.
  result.finished = end.started && !end.hung;
  result.exited = end.exited;
  result.status = end.status;
  result.signal = end.signal;
  result.out = box.root.Read("stdout");
  result.err = box.root.Read("stderr");
  // Not ASSERT, which cannot be used in a function that returns a value.
  EXPECT_TRUE(end.started) << "the program could not be started";
  EXPECT_FALSE(end.hung) << "killed after " << options.watchdogSeconds << " s: the run hangs";
  return result;
}

std::vector<std::string> TagLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    // An unterminated tail fails the test and is left out; the complete lines before it are still
    // returned.
    if (end == std::string::npos) {
      ADD_FAILURE() << "the last tags line is cut: " << bytes.substr(start, 80);
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string Describe(const RunResult& r) {
  return "status " + std::to_string(r.status) + (r.signal != 0 ? " signal " + std::to_string(r.signal) : "") +
         "\nstdout:\n" + r.out.substr(0, 2000) + "\nstderr:\n" + r.err.substr(0, 2000);
}

void WriteChain(const Sandbox& box, int length) {
  for (int i = 0; i < length; ++i) {
    std::string text = "int v" + std::to_string(i) + ";\n";
    if (i + 1 < length) text += "#include \"f" + std::to_string(i + 1) + ".h\"\n";
    else text += "\n";
    text += "int w" + std::to_string(i) + ";\n";
    box.Write("f" + std::to_string(i) + (i == 0 ? ".c" : ".h"), text);
  }
}

int FollowedDepth(const std::vector<std::string>& lines) {
  if (lines.empty() || lines.size() % 2 != 0) return -1;
  int depth = static_cast<int>(lines.size() / 2);
  // Compares from both ends inward: four lines give depth 2, and i = 1 expects f1.h(1):v1 in
  // lines[1] and f1.h(3):w1 in lines[2].
  for (int i = 0; i < depth; ++i) {
    std::string file = "f" + std::to_string(i) + (i == 0 ? ".c" : ".h");
    if (lines[i] != file + "(1):v" + std::to_string(i)) return -1;
    if (lines[lines.size() - 1 - i] != file + "(3):w" + std::to_string(i)) return -1;
  }
  return depth;
}
