// Where the profile is looked for: zemrak.ini in the current directory, and
// only when there is none, in the program's own directory. The program is
// copied into a directory of its own so that one can be put beside it.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Runs program with one argument in dir, output thrown away; the exit status.
int RunIn(const fs::path& dir, const fs::path& program, const char* argument) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("LC_ALL", "C", 1);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "r", stdin);
    execl(program.c_str(), program.c_str(), argument, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProfileLocation, CurrentDirectoryFirstThenTheProgramsOwn) {
  std::string base = (fs::temp_directory_path() / "zemrak-profile-XXXXXX").string();
  ASSERT_NE(mkdtemp(base.data()), nullptr);
  fs::path root = base;
  fs::path bin = root / "bin";
  fs::path work = root / "work";
  fs::create_directories(bin);
  fs::create_directories(work);
  fs::copy_file(ZEMRAK_PROGRAM, bin / "zemrak");
  fs::permissions(bin / "zemrak", fs::perms::owner_all);
  WriteFile(bin / "zemrak.ini", "[ZEMRAK]\nOutputFileName=from-program\n");
  WriteFile(work / "a.c", "int a;\n");

  // Both there: only the current directory's is read.
  WriteFile(work / "zemrak.ini", "[ZEMRAK]\nOutputFileName=from-current\n");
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

  std::error_code ignored;
  fs::remove_all(root, ignored);
}

}  // namespace
