// Golden end-to-end cases: every folder of tests/golden is one whole run of
// the built program, compared byte for byte with what the run must print and
// write.
//
// A case folder holds:
//   args       one argument per line (empty: no arguments)
//   shell      instead of args: a bash command line, run in the run
//              directory, that starts the program as "@ZEMRAK@" (for input
//              through pipes: zemrak -f<(...), ... | zemrak -f/dev/stdin);
//              POSIX only, so such a case names its hosts
//   tree/      copied into a fresh directory, where the program runs
//   setup      optional: a bash command line run in the run directory after
//              the tree is copied, for what a checkout cannot hold on every
//              system (links, names that differ in case only); what it
//              makes counts as part of the tree. POSIX only, so such a case
//              names its hosts
//   stdin      optional: the bytes on standard input (else /dev/null)
//   stdout     the console bytes expected, each line ending in LF
//   tags       the tags file expected; absent: no file "tags" may exist
//   status     the exit status expected
//   files      optional: "<path> expected/<file>" or "<path> -" (must not
//              exist) per line, for other files the run writes or keeps
//   expected/  the expected files that "files" names
//   tree_from  optional: a folder of the source tree copied in before tree/
//   needs      optional: host paths the case needs (it is skipped without)
//   hosts      optional: the hosts the case runs on, one a line ("posix",
//              "windows"); absent: every host
//   stdout.win, tags.win, status.win
//              optional: what the Windows program prints, writes or ends
//              with where that differs from the POSIX run beyond the rules
//              below; written like the POSIX files
//   README.txt optional: what the case is about
//
// "@CWD@" in args, stdin, the tree's files and the expected files stands for
// the run directory as the program sees it, lower case, with its closing
// separator: the program prints paths that begin with CurrentDir, which it
// folds to lower case. (On POSIX a scanned file is shown as it was opened,
// in the spelling on disk; the scratch directory's name is lower case, so
// the two agree.) "@SEP@" stands for the separator the system appends
// to a directory (after IncludeDir, between a directory and the entries
// that /s finds in it), while a '/' stands for itself, as a user wrote it.
//
// Besides the files named, the run must leave every other file of the tree
// as it was, add no file, and write nothing to standard error.
//
// The runner starts the POSIX program it was built with. With ZEMRAK_E2E_WINE
// set to the path of the Windows program (zemrak.exe), it starts that one
// through "wine" instead, in the Wine setup of the environment, and expects
// the Windows host's traits: the run directory as Wine maps it (/tmp/x is
// z:\tmp\x\), '\' for "@SEP@", and CR LF for each line end of stdout.

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "temp_tree.h"

namespace {

namespace fs = std::filesystem;

const char kCwdPlaceholder[] = "@CWD@";
const char kSepPlaceholder[] = "@SEP@";

// A run that takes longer than this is taken to hang (a prompt waiting for
// ever, a loop); it is killed and the case fails.
constexpr int kHangSeconds = 60;

std::string GoldenDir() { return std::string(ZEMRAK_SOURCE_DIR) + "/tests/golden"; }

// The program under test and the traits of the host it is built for.
struct Host {
  bool windows;         // the Windows program, started through Wine
  std::string name;     // as the "hosts" file of a case names it
  std::string program;  // the program's path
  char separator;       // what "@SEP@" stands for
  std::string lineEnd;  // the console line end
  std::string suffix;   // of the expected files that belong to this host only
};

const Host& TheHost() {
  static const Host host = [] {
    const char* exe = std::getenv("ZEMRAK_E2E_WINE");
    if (exe && *exe) return Host{true, "windows", exe, '\\', "\r\n", ".win"};
    return Host{false, "posix", ZEMRAK_PROGRAM, '/', "\n", ""};
  }();
  return host;
}

// The first executable file of that name in a directory of PATH.
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

std::string Substitute(const std::string& text, const std::string& cwd) {
  return ReplaceAll(ReplaceAll(text, kCwdPlaceholder, cwd), kSepPlaceholder,
                    std::string(1, TheHost().separator));
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

// One line made readable: printable ASCII as it is, everything else escaped,
// so that CR, ESC and Shift-JIS bytes can be told apart in a diff.
std::string Escape(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// Lines cut after each line feed; the last one may lack it.
std::vector<std::string> CutLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size() - 1;
    lines.push_back(bytes.substr(start, end - start + 1));
    start = end + 1;
  }
  return lines;
}

std::string ShowLine(const std::string& line) {
  if (!line.empty() && line.back() == '\n') return Escape(line.substr(0, line.size() - 1));
  return Escape(line) + "   <no line feed>";
}

// A line diff of expected against actual: "-" for a line only expected,
// "+" for a line only written, " " for a line both hold.
std::string Diff(const std::string& expected, const std::string& actual) {
  std::vector<std::string> a = CutLines(expected), b = CutLines(actual);
  std::ostringstream out;
  const size_t n = a.size(), m = b.size();
  if (n * m > 4000000) {
    size_t i = 0;
    while (i < n && i < m && a[i] == b[i]) ++i;
    out << "  first difference at line " << i + 1 << "\n";
    if (i < n) out << "- " << ShowLine(a[i]) << "\n";
    if (i < m) out << "+ " << ShowLine(b[i]) << "\n";
    return out.str();
  }
  std::vector<std::vector<unsigned>> common(n + 1, std::vector<unsigned>(m + 1, 0));
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1
                                  : std::max(common[i + 1][j], common[i][j + 1]);
  size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i] == b[j]) {
      out << "  " << ShowLine(a[i]) << "\n";
      ++i, ++j;
    } else if (j < m && (i == n || common[i][j + 1] >= common[i + 1][j])) {
      out << "+ " << ShowLine(b[j]) << "\n";
      ++j;
    } else {
      out << "- " << ShowLine(a[i]) << "\n";
      ++i;
    }
  }
  return out.str();
}

// Copies a folder into another, files byte for byte with the placeholder
// replaced. Only regular files and folders belong in a case tree.
void CopyTree(const fs::path& from, const fs::path& to, const std::string& cwd) {
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
    fs::path target = to / fs::relative(entry.path(), from);
    if (entry.is_symlink()) {
      ADD_FAILURE() << "a case tree holds only files and folders: " << entry.path();
    } else if (entry.is_directory()) {
      fs::create_directories(target);
    } else {
      std::string bytes;
      ASSERT_TRUE(ReadFileInto(entry.path(), bytes)) << entry.path();
      fs::create_directories(target.parent_path());
      ASSERT_TRUE(WriteWholeFile(target, Substitute(bytes, cwd))) << target;
    }
  }
}

// Every regular file below root, by its path relative to root.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_directory()) continue;
    std::string bytes;
    ReadFileInto(entry.path(), bytes);
    files[fs::relative(entry.path(), root).generic_string()] = bytes;
  }
  return files;
}

struct RunResult {
  ChildEnd end;
  std::string out;
  std::string err;
};

// The number of threads the case runs with (ZEMRAK_THREADS): every case
// runs serially and in parallel runs of several sizes, and must give the same
// bytes in each.
const int kThreadCounts[] = {1, 2, 3, 8};
int CaseThreads = 1;

// Runs args[0] (an absolute path) with dir as its current directory,
// standard input from inPath, standard output and error into outPath and
// errPath; a run that outlasts kHangSeconds is killed. Wine keeps its notes
// to itself unless the environment asks for them.
RunResult RunIn(const std::vector<std::string>& args, const fs::path& dir, const fs::path& inPath,
                const fs::path& outPath, const fs::path& errPath) {
  ChildSetup setup;
  setup.args = args;
  setup.dir = dir.string();
  setup.stdinPath = inPath.string();
  setup.stdoutPath = outPath.string();
  setup.stderrPath = errPath.string();
  // Under Wine, whose program writes Shift-JIS to a redirected output
  // whatever the locale, LC_ALL is C.UTF-8: Wine then hands on non-ASCII
  // arguments as typed, with an ANSI code page that is not 932, as on a
  // Western Windows.
  if (TheHost().windows) setup.env.push_back("LC_ALL=C.UTF-8");
  if (TheHost().windows && std::getenv("WINEDEBUG") == nullptr) setup.env.push_back("WINEDEBUG=-all");
  setup.env.push_back("ZEMRAK_THREADS=" + std::to_string(CaseThreads));
  // Run as given: a case is far too small for scanning ahead to pay, and a
  // run left to itself would stay serial.
  setup.env.push_back("ZEMRAK_SCAN_AHEAD=always");
  RunResult result;
  result.end = RunChild(setup, kHangSeconds);
  ReadFileInto(outPath, result.out);
  ReadFileInto(errPath, result.err);
  return result;
}

std::string LowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 0x20) : c; });
  return text;
}

// Wine's commands are started through tools/wine-run, which starts one
// again when Wine's loader gave up before the program ran.
std::string WineRun() { return (fs::path(ZEMRAK_SOURCE_DIR) / "tools" / "wine-run").string(); }

// The run directory as the program sees it when it runs there, folded and
// with its closing separator, or why it cannot be had. Under Wine the
// directory's Windows path is what winepath makes of it.
bool RunDirSpelling(const fs::path& scratch, const fs::path& runDir, std::string& out,
                    std::string& why) {
  if (!TheHost().windows) {
    out = LowerAscii(runDir.string() + "/");
    return true;
  }
  const std::string winepath = FindOnPath("winepath");
  if (winepath.empty()) {
    why = "no winepath on PATH";
    return false;
  }
  RunResult run = RunIn({WineRun(), winepath, "-w", runDir.string()}, scratch, "/dev/null",
                        scratch / "winepath.out", scratch / "winepath.err");
  fs::remove(scratch / "winepath.out");
  fs::remove(scratch / "winepath.err");
  std::string path = Trim(run.out);
  if (run.end.status != 0 || path.size() < 3 || path[1] != ':' || path.find('\n') != std::string::npos) {
    why = "winepath gave no Windows path for " + runDir.string() + ": " + run.out + run.err;
    return false;
  }
  if (path.back() != '\\') path += '\\';
  out = LowerAscii(path);
  return true;
}

// Runs the program as a user would: the run directory as the current
// directory, LC_ALL=C so the console gets the Shift-JIS bytes, standard
// input from a file or /dev/null. argv[0] is the program's absolute path;
// under Wine it is the path Wine is given, which Wine hands on in the
// Windows form.
RunResult RunProgram(const fs::path& scratch, const fs::path& runDir,
                     const std::vector<std::string>& args, const std::string* stdinBytes,
                     const std::string* shell) {
  RunResult result;
  const fs::path inPath = stdinBytes ? scratch / "stdin" : fs::path("/dev/null");
  if (stdinBytes && !WriteWholeFile(inPath, *stdinBytes)) return result;
  std::vector<std::string> argv;
  if (TheHost().windows) {
    const std::string wine = FindOnPath("wine");
    if (wine.empty()) return result;
    argv = {WineRun(), wine};
  }
  std::error_code error;
  const fs::path program = fs::canonical(TheHost().program, error);
  if (error) return result;
  if (shell != nullptr) {
    const std::string bash = FindOnPath("bash");
    if (bash.empty()) return result;
    argv = {bash, "-c", ReplaceAll(*shell, "@ZEMRAK@", "'" + program.string() + "'")};
    return RunIn(argv, runDir, inPath, scratch / "stdout", scratch / "stderr");
  }
  argv.push_back(program.string());
  argv.insert(argv.end(), args.begin(), args.end());
  return RunIn(argv, runDir, inPath, scratch / "stdout", scratch / "stderr");
}

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(GoldenDir(), error))
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

using CaseParam = std::tuple<std::string, int>;

std::string TestName(const testing::TestParamInfo<CaseParam>& info) {
  std::string name = std::get<0>(info.param);
  for (char& c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) c = '_';
  return name + "_threads" + std::to_string(std::get<1>(info.param));
}

const std::set<std::string> kCaseFiles = {
    "args", "shell", "setup", "tree", "stdin", "stdout", "tags", "status", "files", "expected",
    "tree_from", "needs", "hosts", "stdout.win", "tags.win", "status.win", "README.txt"};

// An expected file of the case: the one that belongs to this host only when
// there is one, else the one every host shares.
bool ReadExpected(const fs::path& caseDir, const std::string& name, std::string& out) {
  return (!TheHost().suffix.empty() && ReadFileInto(caseDir / (name + TheHost().suffix), out)) ||
         ReadFileInto(caseDir / name, out);
}

// The checks of one file after the run: its expected bytes, or that it
// must not exist.
struct FileCheck {
  std::string path;  // relative to the run directory
  bool mustExist;
  std::string expected;
};

class GoldenCase : public testing::TestWithParam<CaseParam> {};

TEST_P(GoldenCase, Run) {
  const fs::path caseDir = fs::path(GoldenDir()) / std::get<0>(GetParam());
  CaseThreads = std::get<1>(GetParam());

  for (const fs::directory_entry& entry : fs::directory_iterator(caseDir))
    EXPECT_TRUE(kCaseFiles.count(entry.path().filename().string()))
        << "unknown file in the case folder: " << entry.path().filename();

  std::string needs;
  if (ReadFileInto(caseDir / "needs", needs))
    for (const std::string& line : SplitLines(needs))
      if (!Trim(line).empty() && !fs::exists(Trim(line)))
        GTEST_SKIP() << "this host has no " << Trim(line);

  std::string hosts;
  if (ReadFileInto(caseDir / "hosts", hosts)) {
    bool listed = false, any = false;
    for (const std::string& line : SplitLines(hosts)) {
      const std::string host = Trim(line);
      if (host.empty()) continue;
      EXPECT_TRUE(host == "posix" || host == "windows") << "hosts: unknown host " << host;
      listed = listed || host == TheHost().name;
      any = true;
    }
    ASSERT_TRUE(any) << "hosts names no host";
    if (!listed) GTEST_SKIP() << "a case for the other host (" << Trim(hosts) << " only)";
  }

  std::string argsText, shellText, expectedOut, statusText;
  const bool hasShell = ReadFileInto(caseDir / "shell", shellText);
  ASSERT_TRUE(hasShell || ReadFileInto(caseDir / "args", argsText)) << "no args file";
  ASSERT_TRUE(ReadExpected(caseDir, "stdout", expectedOut)) << "no stdout file";
  ASSERT_TRUE(ReadExpected(caseDir, "status", statusText)) << "no status file";
  const int expectedStatus = std::atoi(Trim(statusText).c_str());

  // The scratch directory's name is lower case, so that the folded
  // CurrentDir the program prints is the path itself.
  const TempDir scratchDir;
  const fs::path scratch = scratchDir.path;
  const fs::path runDir = scratch / "run";
  fs::create_directory(runDir);
  std::string cwd, why;
  ASSERT_TRUE(RunDirSpelling(scratch, runDir, cwd, why)) << why;

  std::string treeFrom;
  if (ReadFileInto(caseDir / "tree_from", treeFrom))
    CopyTree(fs::path(ZEMRAK_SOURCE_DIR) / Trim(treeFrom), runDir, cwd);
  if (fs::is_directory(caseDir / "tree")) CopyTree(caseDir / "tree", runDir, cwd);
  if (HasFatalFailure()) return;
  std::string setupText;
  if (ReadFileInto(caseDir / "setup", setupText)) {
    const std::string bash = FindOnPath("bash");
    ASSERT_FALSE(bash.empty()) << "setup needs bash";
    RunResult setup = RunIn({bash, "-c", Substitute(setupText, cwd)}, runDir, "/dev/null", scratch / "setup.out",
                            scratch / "setup.err");
    ASSERT_EQ(setup.end.status, 0) << "setup failed:\n" << setup.out << setup.err;
    fs::remove(scratch / "setup.out");
    fs::remove(scratch / "setup.err");
  }
  const std::map<std::string, std::string> before = Snapshot(runDir);

  std::vector<std::string> args;
  for (const std::string& line : SplitLines(argsText)) args.push_back(Substitute(line, cwd));
  std::string stdinBytes;
  const bool hasStdin = ReadFileInto(caseDir / "stdin", stdinBytes);
  stdinBytes = Substitute(stdinBytes, cwd);

  std::vector<FileCheck> checks;
  std::string tagsExpected;
  if (ReadExpected(caseDir, "tags", tagsExpected))
    checks.push_back({"tags", true, Substitute(tagsExpected, cwd)});
  else
    checks.push_back({"tags", false, ""});
  std::string filesText;
  if (ReadFileInto(caseDir / "files", filesText)) {
    for (const std::string& line : SplitLines(filesText)) {
      std::istringstream words(line);
      std::string path, expectedName;
      if (!(words >> path)) continue;
      ASSERT_TRUE(words >> expectedName) << "files: no expected file for " << path;
      if (expectedName == "-") {
        checks.push_back({path, false, ""});
      } else {
        std::string bytes;
        ASSERT_TRUE(ReadFileInto(caseDir / expectedName, bytes)) << "files: no " << expectedName;
        checks.push_back({path, true, Substitute(bytes, cwd)});
      }
    }
  }

  shellText = Substitute(shellText, cwd);
  RunResult run = RunProgram(scratch, runDir, args, hasStdin ? &stdinBytes : nullptr,
                             hasShell ? &shellText : nullptr);
  ASSERT_TRUE(run.end.started) << "the program could not be started: " << TheHost().program
                           << (TheHost().windows ? " (through wine on PATH)" : "");
  ASSERT_FALSE(run.end.hung) << "the run did not end within " << kHangSeconds << " s";
  ASSERT_EQ(run.end.signal, 0) << "the program died of signal " << run.end.signal << "\n" << run.err;

  const std::string outExpected =
      ReplaceAll(Substitute(expectedOut, cwd), "\n", TheHost().lineEnd);
  EXPECT_TRUE(run.out == outExpected) << "standard output differs (- expected, + written):\n"
                                      << Diff(outExpected, run.out);
  EXPECT_EQ(run.end.status, expectedStatus) << "exit status";
  EXPECT_EQ(run.err, "") << "standard error:\n" << run.err;

  std::set<std::string> checked;
  for (const FileCheck& check : checks) {
    checked.insert(check.path);
    std::string actual;
    const bool exists = ReadFileInto(runDir / check.path, actual);
    if (!check.mustExist) {
      EXPECT_FALSE(exists) << check.path << " must not exist after the run";
      continue;
    }
    if (!exists) {
      ADD_FAILURE() << check.path << " was not written";
      continue;
    }
    EXPECT_TRUE(actual == check.expected) << check.path << " differs (- expected, + written):\n"
                                      << Diff(check.expected, actual);
  }

  const std::map<std::string, std::string> after = Snapshot(runDir);
  for (const auto& [path, bytes] : after) {
    if (checked.count(path)) continue;
    auto old = before.find(path);
    if (old == before.end())
      ADD_FAILURE() << "the run made a file no check names: " << path;
    else
      EXPECT_TRUE(old->second == bytes) << "the run changed " << path;
  }
  for (const auto& [path, bytes] : before) {
    if (!checked.count(path)) {
      EXPECT_TRUE(after.count(path)) << "the run removed " << path;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenCase,
                         testing::Combine(testing::ValuesIn(CaseNames()), testing::ValuesIn(kThreadCounts)),
                         TestName);

// Guards the runner itself: a wrong folder would otherwise run no case at all.
TEST(GoldenCases, FolderHoldsCases) {
  EXPECT_TRUE(fs::is_directory(GoldenDir())) << GoldenDir();
  EXPECT_FALSE(CaseNames().empty()) << "no case folders in " << GoldenDir();
}

}  // namespace
