#include "output/tag_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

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

// Which lines are written, and when the tags file is opened (emptied): on
// the first line due and not before; a run that writes no line empties an
// old tags file at its end, and makes none where there was none.
TEST_F(TagWriterTest, LinesAndTheOpeningOfTheFile) {
  struct Tag {
    const char* file;
    uint32_t line;
    std::string name;
  };
  struct Case {
    const char* title;
    const char* oldTags;  // the tags file before; nullptr: none
    int16_t unputDataLength;
    std::vector<Tag> tags;
    bool opened;
    std::string expected;  // the tags file after
  };
  const std::string longName(100000, 'n');
  const Case cases[] = {
      {"length and skip filters", nullptr, 3,
       {{"m.c", 1, "i"}, {"m.c", 1, "abc"}, {"m.c", 1, "abcd"}, {"m.c", 1, "debug"}, {"m.c", 1, "Debug"},
        {"m.c", 1, ""}},
       true, "m.c(1):abcd\r\nm.c(1):Debug\r\n"},
      {"an empty name is never written", nullptr, 0, {{"m.c", 1, ""}}, false, ""},
      {"line numbers past 65535 in full, without sign", nullptr, 0,
       {{"big.c", 70000, "late"}, {"big.c", 4294967295u, "last"}}, true,
       "big.c(70000):late\r\nbig.c(4294967295):last\r\n"},
      {"opened on the first line and emptied", "old contents\r\n", 0, {{"a.c", 1, "x"}}, true,
       "a.c(1):x\r\n"},
      {"no line: the old file is emptied at the end", "old\r\n", 5, {{"a.c", 1, "short"}}, false, ""},
      {"a line longer than the output buffer arrives whole", nullptr, 0,
       {{"a.c", 3, "x"}, {"a.c", 4, longName}, {"a.c", 5, "y"}}, true,
       "a.c(3):x\r\na.c(4):" + longName + "\r\na.c(5):y\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ResetRunState();
    WritableSettings.OutputFileName = tagsPath.c_str();
    WritableSettings.UnputDataLength = c.unputDataLength;
    ListAdd(SkipNames, "debug");
    std::remove(tagsPath.c_str());
    if (c.oldTags != nullptr) dir.Write("tags", c.oldTags);
    for (const Tag& tag : c.tags) WriteTag(tag.file, tag.line, tag.name.c_str());
    EXPECT_EQ(TagFileOpened(), c.opened);
    EXPECT_TRUE(FinishTagFile());
    std::string after;
    EXPECT_EQ(ReadFileInto(tagsPath, after), c.opened || c.oldTags != nullptr);
    EXPECT_EQ(after, c.expected);
  }
}

// A tags file that cannot be opened is said once, each later line tries
// again, and the run learns that lines were lost. An empty OutputFileName
// asks for no file and is silent.
TEST_F(TagWriterTest, UnopenableFileIsReportedOnceAndRetried) {
  std::string missing = dir.path + "no/such/dir/tags";
  WritableSettings.OutputFileName = missing.c_str();
  WriteTag("a.c", 1, "x");
  WriteTag("a.c", 2, "y");
  EXPECT_FALSE(TagFileOpened());
  EXPECT_EQ(FakeConsoleOutput(), "Error : " + missing + " Not Opened!\n");
  dir.MakeDir("no/such/dir");
  WriteTag("a.c", 3, "z");  // the next line tries again
  EXPECT_TRUE(TagFileOpened());
  EXPECT_FALSE(FinishTagFile());
  EXPECT_EQ(ReadWholeFile(missing), "a.c(3):z\r\n");
  EXPECT_EQ(FakeConsoleOutput(), "Error : " + missing + " Not Opened!\n");

  ResetRunState();
  WritableSettings.OutputFileName = "";
  WriteTag("a.c", 1, "x");
  EXPECT_TRUE(FinishTagFile());
  EXPECT_EQ(FakeConsoleOutput(), "");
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
