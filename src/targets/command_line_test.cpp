#include "targets/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "platform/console_fake.h"
#include "platform/platform.h"
#include "targets/name_list.h"
#include "test_support.h"

namespace {

using Texts = std::vector<std::string>;

// The wrong-parameter message after its argument (Shift-JIS).
const std::string kWrong =
    "\x82\xCD\x8A\xD4\x88\xE1\x82\xC1\x82\xBD\x83p\x83\x89\x83\x81\x81[\x83^\x82\xC5\x82\xB7\x81"
    "B";

// Runs ParseCommandLine over a program name and args; gives back the
// arguments as ParseCommandLine left them.
Texts Parse(const Texts& args) {
  Texts storage = args;
  storage.insert(storage.begin(), "ZEMRAK.EXE");
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(&s[0]);
  argv.push_back(nullptr);
  ParseCommandLine(static_cast<int>(storage.size()), argv.data());
  Texts after;
  for (size_t i = 1; i < storage.size(); ++i) after.push_back(storage[i].c_str());
  return after;
}

// TargetFiles in the order its paths were added (the first node, then the
// others from the last back), relative to base.
Texts AddedTargets(const std::string& base) {
  Texts added;
  for (const std::string& path : AddedNames(TargetFiles))
    added.push_back(path.compare(0, base.size(), base) == 0 ? path.substr(base.size()) : path);
  return added;
}

// Response files are named relative to the process's working directory, so
// these tests work inside the temporary directory.
struct WorkIn {
  std::string previous;
  explicit WorkIn(const std::string& dir) {
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer)) previous = buffer;
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  ~WorkIn() {
    if (!previous.empty()) {
      EXPECT_EQ(chdir(previous.c_str()), 0);
    }
  }
};

}  // namespace

TEST(ParseCommandLine, Switches) {
  struct Case {
    Texts args;
    int searchSubDir;
    int pauseEveryFile;
    std::string console;
    Texts after;
  };
  const Case cases[] = {
      {{"/s"}, 1, 0, "", {""}},
      {{"-S"}, 1, 0, "", {""}},
      {{"/sub"}, 1, 0, "", {""}},
      {{"/P"}, 0, 1, "", {""}},
      {{"-p", "/s"}, 1, 1, "", {"", ""}},
      {{"/v"}, 0, 0, "/v" + kWrong, {""}},
      {{"-"}, 0, 0, "-" + kWrong, {""}},
      {{"/"}, 0, 0, "/" + kWrong, {""}},
      {{"/V", "-Xyz"}, 0, 0, "/v" + kWrong + "-xyz" + kWrong, {"", ""}},
      // Specs are lower-cased in place and left for the second pass.
      {{"MAIN.C", "/S"}, 1, 0, "", {"main.c", ""}},
      // A path that begins with a slash and holds another: on POSIX an
      // absolute path and so a spec, on Windows a switch, and a wrong one.
      HostIsSwitch("/home/me/*.c") ? Case{{"/Home/me/*.c"}, 0, 0, "/home/me/*.c" + kWrong, {""}}
                                   : Case{{"/Home/me/*.c"}, 0, 0, "", {"/home/me/*.c"}},
      {{""}, 0, 0, "", {""}},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    TempDir dir;
    ResetRunState(dir.path.c_str(), "");
    Texts after = Parse(c.args);
    EXPECT_EQ(Settings.SearchSubDir, c.searchSubDir);
    EXPECT_EQ(Settings.PauseEveryFile, c.pauseEveryFile);
    EXPECT_EQ(FakeConsoleOutput(), c.console);
    EXPECT_EQ(after, c.after);
  }
}

// Every switch takes effect before the first spec: a.c is already searched
// in the subdirectories although /s stands after it.
TEST(ParseCommandLine, SwitchesActBeforeAnySpec) {
  TempDir dir;
  dir.Write("sub/a.c", "");
  ResetRunState(dir.path.c_str(), "");
  Parse({"a.c", "/s"});
  EXPECT_EQ(AddedTargets(dir.path), (Texts{std::string("sub") + HostSeparator() + "a.c"}));
}

TEST(ParseCommandLine, SpecsAndResponseFilesInArgumentOrder) {
  TempDir dir;
  for (const char* name : {"a.c", "b.c", "c.c", "d.c"}) dir.Write(name, "");
  dir.Write("more.lst", "C.C\r\nd.c\r\n");
  WorkIn work(dir.path);
  ResetRunState(dir.path.c_str(), "");
  Parse({"/p", "a.c", "-fMORE.LST", "b.c"});
  EXPECT_EQ(Settings.PauseEveryFile, 1);
  EXPECT_EQ(AddedTargets(dir.path), (Texts{"a.c", "c.c", "d.c", "b.c"}));
  EXPECT_EQ(FakeConsoleOutput(), "");
}

TEST(ParseCommandLine, ResponseFileFormat) {
  // Only POSIX names can hold a tab; u.c shows on both hosts that the tab
  // does not cut "t<tab>u.c" into two specs.
  const bool namesHoldTabs = HostSeparator() == '/';
  TempDir dir;
  for (const char* name : {"a.c", "b.c", "c.c", "x.c", "y.c", "z.c", "s.c", "u.c"})
    dir.Write(name, "");
  dir.Write("sub/deep.c", "");
  if (namesHoldTabs) dir.Write("t\tu.c", "");
  Texts all = {"a.c", "b.c", "c.c", "s.c", "u.c", "x.c", "y.c", "z.c"};
  if (namesHoldTabs) all.insert(all.begin() + 4, "t\tu.c");
  struct Case {
    std::string content;
    Texts added;
  };
  const Case cases[] = {
      {"a.c,b.c;c.c", {"a.c", "b.c", "c.c"}},
      {";x.c\n", {"x.c"}},  // no comments: a semicolon only separates
      {"  ,, x.c ;; y.c ,\n\n Z.C", {"x.c", "y.c", "z.c"}},
      // A tab is part of a spec.
      {"t\tu.c", namesHoldTabs ? Texts{"t\tu.c"} : Texts{}},
      // No switches inside: /s is a spec that matches nothing and does not
      // widen the search to sub/deep.c.
      {"/s *.c", all},
      {"a.c\x1A" "b.c", {"a.c"}},
      {"", {}},
  };
  WorkIn work(dir.path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    ResetRunState(dir.path.c_str(), "");
    dir.Write("list.rsp", c.content);
    Parse({"-flist.rsp"});
    EXPECT_EQ(AddedTargets(dir.path), c.added);
    EXPECT_EQ(Settings.SearchSubDir, 0);
    EXPECT_EQ(FakeConsoleOutput(), "");
  }
}

// A 300-character line of specs is read in pieces of 254 and 46: a spec
// across the boundary becomes two.
TEST(ParseCommandLine, LongResponseLineIsReadInPieces) {
  TempDir dir;
  std::string first = std::string(252, 'f') + ".c";
  dir.Write(first, "");
  dir.Write("ab.c", "");
  dir.Write("b.c", "");
  std::string line = first + "ab.c" + std::string(39, ' ') + "b.c";
  ASSERT_EQ(line.size(), 300u);
  dir.Write("list.rsp", line);
  WorkIn work(dir.path);
  ResetRunState(dir.path.c_str(), "");
  Parse({"-flist.rsp"});
  EXPECT_EQ(AddedTargets(dir.path), (Texts{first, "ab.c", "b.c"}));
}

TEST(ParseCommandLine, MissingOrUnreadableResponseFile) {
  TempDir dir;
  dir.MakeDir("adir");
  dir.Write("a.c", "");
  WorkIn work(dir.path);
  ResetRunState(dir.path.c_str(), "");
  Parse({"/f", "-fMissing.rsp", "-fadir", "a.c"});
  // With no name, two blanks stand between the colon and "Not".
  EXPECT_EQ(FakeConsoleOutput(),
            "Error :  Not Found!\n"
            "Error : missing.rsp Not Found!\n"
            "Error : adir Not Opened!\n");
  EXPECT_EQ(AddedTargets(dir.path), (Texts{"a.c"}));
}
