#include "driver/driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/settings.h"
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
  int status = ZemrakMain(static_cast<int>(args.size()), argv.data());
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

}  // namespace
