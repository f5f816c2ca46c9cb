#include "scan/source_file.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "output/tag_writer.h"
#include "platform/console_fake.h"
#include "platform/files_recording.h"
#include "scan/input.h"
#include "targets/name_list.h"
#include "test_support.h"

namespace {

struct SourceFileTest : ::testing::Test {
  TempDir dir;
  std::string tagsPath;
  void SetUp() override {
    ResetRunState();
    tagsPath = dir.path + "tags";
    WritableSettings.OutputFileName = tagsPath.c_str();
  }
};

TEST_F(SourceFileTest, AnnouncesScansOnceAndRecordsTheName) {
  std::string path = dir.Write("a.c", "int a;\n");
  EXPECT_EQ(ProcessSourceFile(path.c_str()), 1);
  EXPECT_EQ(FakeConsoleOutput(), path + "\n");
  EXPECT_EQ(CurrentFrame, nullptr);
  EXPECT_EQ(ListContains(DoneFiles, path.c_str()), 1);

  FakeConsoleReset();
  EXPECT_EQ(ProcessSourceFile(path.c_str()), 1);  // already done: nothing printed or opened
  EXPECT_EQ(FakeConsoleOutput(), "");
  EXPECT_EQ(RecordedPaths(FileCall::kOpenRead), std::vector<std::string>{path});
}

TEST_F(SourceFileTest, MissingFileGivesZeroOnceThenCountsAsDone) {
  std::string path = dir.path + "missing.c";
  EXPECT_EQ(ProcessSourceFile(path.c_str()), 0);
  EXPECT_EQ(ProcessSourceFile(path.c_str()), 1);
  EXPECT_EQ(FakeConsoleOutput(), "");
  EXPECT_EQ(CurrentFrame, nullptr);
}

TEST_F(SourceFileTest, ExcludedFileIsNeverOpenedOrShown) {
  std::string path = dir.Write("x.c", "int x;\n");
  ListAdd(DoneFiles, path.c_str());
  EXPECT_EQ(ProcessSourceFile(path.c_str()), 1);
  EXPECT_EQ(FakeConsoleOutput(), "");
  EXPECT_EQ(RecordedCount(FileCall::kOpenRead), 0u);
}

// The pause prompt: Return scans, ESC declines, other keys are ignored, and
// the end of the keyboard input declines instead of waiting for ever.
TEST_F(SourceFileTest, PausePrompt) {
  static const char kPrompt[] = " : (\x8F\x6F\x97\xCD)? YES=[Return] : NO=[ESC]";
  struct Case {
    const char* title;
    std::vector<int> keys;
    bool scanned;
  } cases[] = {
      {"return", {0x0D}, true},
      {"other keys first", {'y', ' ', 0x0A, 0x0D}, true},
      {"escape", {'n', 0x1B}, false},
      {"end of input", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ResetRunState();
    WritableSettings.PauseEveryFile = 1;
    std::string tags = dir.path + c.title + ".tags";
    WritableSettings.OutputFileName = tags.c_str();
    std::string path = dir.Write(std::string(c.title) + ".c", "int v;\n");
    FakeKeyboardSetKeys(c.keys);
    EXPECT_EQ(ProcessSourceFile(path.c_str()), 1);
    EXPECT_EQ(CurrentFrame, nullptr);
    std::string expected = path + kPrompt;
    if (c.scanned) {
      expected += "\r" + path + std::string(34, ' ') + "\n";
    } else {
      expected += "\x1b[1K\r";
    }
    EXPECT_EQ(FakeConsoleOutput(), expected);
    CloseTagFile();
    EXPECT_EQ(ReadWholeFile(tags), c.scanned ? std::string(c.title) + ".c(1):v\r\n" : "");
    // Declined or not, the name is done: a later include is passed over.
    FakeConsoleReset();
    EXPECT_EQ(ProcessSourceFile(path.c_str()), 1);
    EXPECT_EQ(FakeConsoleOutput(), "");
  }
}

}  // namespace
