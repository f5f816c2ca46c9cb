// ProcessSourceFile over what only a POSIX file system holds: links, and
// names that differ in case only.
#include <gtest/gtest.h>
#include <unistd.h>

#include "config/settings.h"
#include "output/tag_writer.h"
#include "platform/console_fake.h"
#include "scan/input.h"
#include "scan/source_file.h"
#include "test_support.h"

namespace {

// A file is scanned once, whatever names it: met again under another
// spelling or through a link it is finished with at once (1, nothing shown,
// nothing scanned), whether it was scanned or declined at the prompt the
// first time. A second file that differs in case only is another file.
TEST(SourceFilePosix, EachFileOnceWhateverNamesIt) {
  TempDir dir;
  for (bool declined : {false, true}) {
    SCOPED_TRACE(declined ? "declined at the prompt" : "scanned");
    ResetRunState();
    std::string tags = dir.path + (declined ? "declined.tags" : "scanned.tags");
    WritableSettings.OutputFileName = tags.c_str();
    WritableSettings.PauseEveryFile = declined ? 1 : 0;
    FakeKeyboardSetKeys({0x1B});
    std::string first = dir.Write("inc/defs.h", "int d;\n");
    dir.Write("inc/DEFS.H", "int twin;\n");
    unlink((dir.path + "link.h").c_str());
    ASSERT_EQ(symlink(first.c_str(), (dir.path + "link.h").c_str()), 0);
    EXPECT_EQ(ProcessSourceFile(first.c_str()), 1);
    FakeConsoleReset();
    for (const std::string& other : {dir.path + "inc/../inc/defs.h", dir.path + "link.h", dir.path + "INC/defs.h"}) {
      SCOPED_TRACE(other);
      EXPECT_EQ(ProcessSourceFile(other.c_str()), 1);
      EXPECT_EQ(CurrentFrame(), nullptr);
    }
    EXPECT_EQ(FakeConsoleOutput(), "");
    WritableSettings.PauseEveryFile = 0;
    EXPECT_EQ(ProcessSourceFile((dir.path + "inc/DEFS.H").c_str()), 1);
    EXPECT_EQ(FakeConsoleOutput(), dir.path + "inc/DEFS.H\n");
    CloseTagFile();
    EXPECT_EQ(ReadWholeFile(tags), declined ? "DEFS.H(1):twin\r\n" : "defs.h(1):d\r\nDEFS.H(1):twin\r\n");
  }
}

}  // namespace
