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

// Each path is processed once: a file is announced and scanned, a missing
// one gives 0, an excluded one is neither opened nor shown; asked for again,
// every one of them is done, and nothing is opened or shown.
TEST_F(SourceFileTest, EachPathOnce) {
  struct Case {
    const char* name;
    bool onDisk;
    bool excluded;  // in DoneFiles beforehand
    int result;
    bool shown;
    bool opened;
  };
  const Case cases[] = {
      {"a.c", true, false, 1, true, true},
      {"missing.c", false, false, 0, false, true},
      {"x.c", true, true, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetRunState();
    WritableSettings.OutputFileName = tagsPath.c_str();
    std::string path = dir.path + c.name;
    if (c.onDisk) dir.Write(c.name, "int a;\n");
    if (c.excluded) ListAdd(DoneFiles, path.c_str());
    EXPECT_EQ(ProcessSourceFile(path.c_str()), c.result);
    EXPECT_EQ(FakeConsoleOutput(), c.shown ? path + "\n" : "");
    EXPECT_EQ(CurrentFrame(), nullptr);
    EXPECT_EQ(ListContains(DoneFiles, path.c_str()), 1);

    FakeConsoleReset();
    EXPECT_EQ(ProcessSourceFile(path.c_str()), 1);
    EXPECT_EQ(FakeConsoleOutput(), "");
    EXPECT_EQ(CurrentFrame(), nullptr);
    const std::vector<std::string> opened = c.opened ? std::vector<std::string>{path} : std::vector<std::string>{};
    EXPECT_EQ(RecordedPaths(FileCall::kOpenRead), opened);
  }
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
    EXPECT_EQ(CurrentFrame(), nullptr);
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
