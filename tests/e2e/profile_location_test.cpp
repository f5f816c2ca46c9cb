// Where the profile is looked for: zemrak.ini in the current directory, and
// only when there is none, in the program's own directory. The program is
// copied into a directory of its own so that one can be put beside it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "child_process.h"
#include "temp_tree.h"

namespace {

namespace fs = std::filesystem;

// Runs program with one argument in dir, output thrown away; the exit status.
int RunIn(const fs::path& dir, const fs::path& program, const char* argument) {
  ChildSetup setup;
  setup.args = {program.string(), argument};
  setup.dir = dir.string();
  setup.stdoutPath = "/dev/null";
  ChildEnd end = RunChild(setup, 20);
  EXPECT_FALSE(end.hung) << "the run hangs";
  return end.exited ? end.status : -1;
}

TEST(ProfileLocation, CurrentDirectoryFirstThenTheProgramsOwn) {
  TempDir tree;
  fs::path root = tree.path;
  fs::path bin = root / "bin";
  fs::path work = root / "work";
  fs::create_directories(bin);
  fs::create_directories(work);
  fs::copy_file(ZEMRAK_PROGRAM, bin / "zemrak");
  fs::permissions(bin / "zemrak", fs::perms::owner_all);
  WriteWholeFile(bin / "zemrak.ini", "[ZEMRAK]\nOutputFileName=from-program\n");
  WriteWholeFile(work / "a.c", "int a;\n");

  // Both there: only the current directory's is read.
  WriteWholeFile(work / "zemrak.ini", "[ZEMRAK]\nOutputFileName=from-current\n");
  EXPECT_EQ(RunIn(work, bin / "zemrak", "a.c"), 0);
  EXPECT_TRUE(fs::exists(work / "from-current"));
  EXPECT_FALSE(fs::exists(work / "from-program"));

  // None in the current directory: the program's own.
  fs::remove(work / "zemrak.ini");
  fs::remove(work / "from-current");
  EXPECT_EQ(RunIn(work, bin / "zemrak", "a.c"), 0);
  EXPECT_TRUE(fs::exists(work / "from-program"));
  EXPECT_EQ(fs::file_size(work / "from-program"), std::string("a.c(1):a\r\n").size());

  // Neither: the defaults, a tags file named tags.
  fs::remove(bin / "zemrak.ini");
  EXPECT_EQ(RunIn(work, bin / "zemrak", "a.c"), 0);
  EXPECT_TRUE(fs::exists(work / "tags"));
}

}  // namespace
