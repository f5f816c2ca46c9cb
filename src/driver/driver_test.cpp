#include "driver/driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/messages.h"
#include "config/settings.h"
#include "platform/console_fake.h"
#include "platform/files_recording.h"
#include "platform/platform.h"
#include "targets/name_list.h"
#include "test_support.h"

namespace {

// One whole run in dir as the current directory, the way main starts it;
// the exit status. What the run keeps for good is handed back afterwards.
int RunIn(const TempDir& dir, std::vector<std::string> args) {
  char here[PATH_MAX];
  if (getcwd(here, sizeof here) == nullptr || chdir(dir.path.c_str()) != 0) return -2;
  ResetRunState();
  args.insert(args.begin(), "zemrak");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const char* unset = CurrentDir;
  int status = ZemrakMain(static_cast<int>(args.size()), argv.data());
  // A run that showed the usage text set nothing.
  if (CurrentDir == unset) {
    EXPECT_EQ(chdir(here), 0);
    return status;
  }
  for (const char* kept : {Settings.OutputFileName, Settings.OutputFormat, Settings.IncludeDir, CurrentDir,
                           ProgramDir})
    std::free(const_cast<char*>(kept));
  WritableSettings.OutputFileName = WritableSettings.OutputFormat = WritableSettings.IncludeDir = nullptr;
  CurrentDir = ProgramDir = "";
  EXPECT_EQ(chdir(here), 0);
  return status;
}

// The targets are read ahead in the order they are processed, and the head
// of that list is given up after each of them, whether it was opened then
// or, as b.c here, already scanned as an include; without that every later
// target would be read twice.
TEST(ZemrakMain, TargetsAreReadAheadAndEachIsGivenUpAfterItsTurn) {
  TempDir dir;
  dir.Write("zemrak.ini", "[ZEMRAK]\n");
  dir.Write("a.c", "#include \"b.c\"\nint a;\n");
  dir.Write("b.c", "int b;\n");
  dir.Write("c.c", "int c;\n");
  // The serial run reads ahead; a parallel one scans ahead instead.
  static char serial[] = "ZEMRAK_THREADS=1";
  static char threadsUnset[] = "ZEMRAK_THREADS=";
  putenv(serial);
  int status = RunIn(dir, {"*.c"});
  putenv(threadsUnset);
  ASSERT_EQ(status, 0);

  auto fileName = [](const std::string& path) { return path.substr(path.rfind(HostSeparator()) + 1); };
  std::vector<std::string> seen;
  for (const RecordedFileCall& call : RecordedFileCalls()) {
    if (call.kind == FileCall::kReadAhead) {
      std::string list;
      for (const std::string& path : call.paths) list += " " + fileName(path);
      seen.push_back("ahead" + list);
    } else if (call.kind == FileCall::kOpenRead && call.path.find(".c") != std::string::npos) {
      seen.push_back("open " + fileName(call.path));
    } else if (call.kind == FileCall::kReadAheadPop) {
      seen.push_back("pop");
    }
  }
  // The search finds a.c, b.c, c.c; TargetFiles holds them as a.c, c.c, b.c.
  EXPECT_EQ(seen, (std::vector<std::string>{"ahead a.c c.c b.c", "open a.c", "open b.c", "pop", "open c.c",
                                            "pop", "pop"}));
  EXPECT_EQ(dir.Read("tags"), "b.c(1):b\r\na.c(2):a\r\nc.c(1):c\r\n");
}

// A lone request for help shows the usage text and ends with 255, as no
// arguments do, reading no profile; beside a file spec, or spelled
// otherwise, it is a switch like any other.
TEST(ZemrakMain, HelpSwitches) {
  const struct {
    std::vector<std::string> args;
    bool usage;
  } cases[] = {
      {{}, true},          {{"--help"}, true},    {{"-h"}, true},        {{"-?"}, true},
      {{"/?"}, true},      {{"/h"}, true},        {{"-H"}, true},        {{"--HELP"}, true},
      {{"-help"}, false},  {{"--h"}, false},      {{"-?x"}, false},      {{"-h", "a.c"}, false},
      {{"a.c", "/?"}, false},
  };
  TempDir dir;
  dir.Write("a.c", "int a;\n");
  for (const auto& c : cases) {
    std::string title;
    for (const std::string& arg : c.args) title += arg + " ";
    SCOPED_TRACE(title);
    int status = RunIn(dir, c.args);
    const std::string out = FakeConsoleOutput();
    if (c.usage) {
      EXPECT_EQ(status, -1);
      EXPECT_EQ(out, kUsageText);
      EXPECT_EQ(RecordedCount(FileCall::kExists), 0u);  // no profile looked for
    } else {
      EXPECT_NE(out.find(kUsageText), 0u);
      EXPECT_NE(RecordedCount(FileCall::kExists), 0u);
    }
  }
}

}  // namespace
