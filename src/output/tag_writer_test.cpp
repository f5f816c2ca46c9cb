#include "output/tag_writer.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "platform/console_fake.h"
#include "targets/name_list.h"
#include "test_support.h"

namespace {

struct TagWriterTest : ::testing::Test {
  TempDir dir;
  std::string tagsPath;
  void SetUp() override {
    ResetRunState();
    tagsPath = dir.path + "tags";
    WritableSettings.OutputFileName = tagsPath.c_str();
  }
  void TearDown() override { ResetTagWriter(); }
  std::string Close() {
    EXPECT_TRUE(CloseTagFile());
    return ReadWholeFile(tagsPath);
  }
};

TEST_F(TagWriterTest, TemplateWalk) {
  struct Case {
    const char* format;
    const char* expected;  // for c:\src\main.c, line 12, name main
  } cases[] = {
      {"[file]([num]):[data]", "main.c(12):main\r\n"},
      {"[dir][file] [num] [data]", "c:\\src\\main.c 12 main\r\n"},
      {"[directory]|[filename]|[number]|[database]", "c:\\src\\|main.c|12|main\r\n"},
      {"[Num]:[DATA]", "12:main\r\n"},
      {"[line]x[num]", "x12\r\n"},
      {"[file([num]):[data]", "main.c):main\r\n"},   // the open field reaches the next ']'
      {"[file]:[num", "main.c:12\r\n"},              // an open field at the end
      {"a]b", "a]b\r\n"},                             // ']' outside a field is text
      {"no fields", "no fields\r\n"},
      {"", "\r\n"},
      {"[", "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    ResetTagWriter();
    WritableSettings.OutputFormat = c.format;
    WriteTag("c:\\src\\main.c", 12, "main");
    EXPECT_EQ(Close(), c.expected);
  }
}

TEST_F(TagWriterTest, LengthAndSkipFilters) {
  WritableSettings.UnputDataLength = 3;
  ListAdd(SkipNames, "debug");
  for (const char* name : {"i", "abc", "abcd", "debug", "Debug", ""}) WriteTag("m.c", 1, name);
  EXPECT_EQ(Close(), "m.c(1):abcd\r\nm.c(1):Debug\r\n");
}

TEST_F(TagWriterTest, EmptyNameNeverWritten) {
  WritableSettings.UnputDataLength = 0;
  WriteTag("m.c", 1, "");
  EXPECT_FALSE(TagFileOpened());
}

// Line numbers past 65535 are written in full, without sign.
TEST_F(TagWriterTest, LargeLineNumbers) {
  WriteTag("big.c", 70000, "late");
  WriteTag("big.c", 4294967295u, "last");
  EXPECT_EQ(Close(), "big.c(70000):late\r\nbig.c(4294967295):last\r\n");
}

TEST_F(TagWriterTest, OpenedOnFirstLineAndEmptied) {
  dir.Write("tags", "old contents\r\n");
  WriteTag("a.c", 1, "x");
  EXPECT_TRUE(TagFileOpened());
  EXPECT_EQ(Close(), "a.c(1):x\r\n");
}

TEST_F(TagWriterTest, NoLineNoFile) {
  dir.Write("tags", "old\r\n");
  WritableSettings.UnputDataLength = 5;
  WriteTag("a.c", 1, "short");
  EXPECT_FALSE(TagFileOpened());
  EXPECT_TRUE(CloseTagFile());
  EXPECT_EQ(ReadWholeFile(tagsPath), "old\r\n");
}

TEST_F(TagWriterTest, UnopenableFileDropsLinesSilentlyAndRetries) {
  std::string missing = dir.path + "no/such/dir/tags";
  WritableSettings.OutputFileName = missing.c_str();
  WriteTag("a.c", 1, "x");
  EXPECT_FALSE(TagFileOpened());
  EXPECT_EQ(FakeConsoleOutput(), "");
  dir.MakeDir("no/such/dir");
  WriteTag("a.c", 2, "y");  // the next line tries again
  EXPECT_TRUE(TagFileOpened());
  EXPECT_TRUE(CloseTagFile());
  EXPECT_EQ(ReadWholeFile(missing), "a.c(2):y\r\n");
}

// A full disk is reported once, and the run learns of it.
TEST_F(TagWriterTest, WriteErrorIsReported) {
  WritableSettings.OutputFileName = "/dev/full";
  for (int i = 0; i < 10000; ++i) WriteTag("a.c", 1, "name");
  EXPECT_FALSE(CloseTagFile());
  EXPECT_TRUE(TagWriteFailed());
  EXPECT_EQ(FakeConsoleOutput(), "Error : /dev/full Not Written!\n");
}

// A line longer than the output buffer still arrives whole.
TEST_F(TagWriterTest, LineLongerThanTheBuffer) {
  std::string longName(100000, 'n');
  WriteTag("a.c", 3, "x");
  WriteTag("a.c", 4, longName.c_str());
  WriteTag("a.c", 5, "y");
  EXPECT_EQ(Close(), "a.c(3):x\r\na.c(4):" + longName + "\r\na.c(5):y\r\n");
}

TEST_F(TagWriterTest, ManyLinesSpanSeveralBlocks) {
  std::string expected;
  for (int i = 1; i <= 20000; ++i) {
    WriteTag("src/f.c", i, "identifier");
    expected += "f.c(" + std::to_string(i) + "):identifier\r\n";
  }
  EXPECT_EQ(Close(), expected);
}

}  // namespace
