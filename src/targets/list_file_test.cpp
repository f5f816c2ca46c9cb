#include "targets/list_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files_recording.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

using Names = std::vector<std::string>;

}  // namespace

TEST(AddNamesOfPiece, Pieces) {
  struct Case {
    const char* piece;
    Names names;
  };
  const Case cases[] = {
      {"int, char ;comment\n", {"int", "char"}},
      {"  ,, ,WORD\n", {"word"}},
      {"   \n", {}},
      {"", {}},
      {";int char\n", {}},
      {"BOOL\n", {"bool"}},
      {"unsigned\tlong\n", {"unsigned\tlong"}},
      {"a,b c,,d", {"a", "b", "c", "d"}},
      {"dup dup\n", {"dup", "dup"}},
      {"one\rtwo\n", {"one"}},  // a CR left in a piece ends it like a line end
      {"\x83\x41X\n", {"\x83\x61x"}},  // a trail byte in A..Z is folded as well
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.piece);
    ResetRunState();
    NameList list;
    std::string piece = c.piece;
    AddNamesOfPiece(&piece[0], list);
    EXPECT_EQ(AddedNames(list), c.names);
    ListReset(list);
  }
}

TEST(TakeNextName, SeparatorsAndTabs) {
  char text[] = ";x, y;\tz\r\n";
  char* cursor = text;
  Names got;
  while (char* name = TakeNextName(cursor)) got.push_back(name);
  EXPECT_EQ(got, (Names{"x", "y", "\tz"}));
}

// A 300-character line is read as a piece of 254 and one of 46: a name
// across the boundary becomes two, and a ';' in the first piece does not
// reach into the second.
TEST(ReadNameListFile, LongLineIsReadInPieces) {
  TempDir dir;
  ResetRunState(dir.path.c_str(), "");
  // Characters 251..254 are "SPLI", so the second piece begins with "TNAME".
  std::string line = "first " + std::string(244, 'c') + "SPLITNAME" + std::string(36, 'x') + " last";
  ASSERT_EQ(line.size(), 300u);
  dir.Write("keyword.lst", "ahead\n" + line + "\nafter\n");
  NameList list;
  ReadNameListFile("keyword.lst", list);
  EXPECT_EQ(AddedNames(list), (Names{"ahead", "first", std::string(244, 'c') + "spli",
                                     "tname" + std::string(36, 'x'), "last", "after"}));
  ListReset(list);

  dir.Write("keyword.lst", "word ;" + std::string(248, 'c') + "tail more");
  ReadNameListFile("keyword.lst", list);
  EXPECT_EQ(AddedNames(list), (Names{"word", "tail", "more"}));
  ListReset(list);
}

TEST(ReadNameListFile, CtrlZAndCarriageReturns) {
  TempDir dir;
  ResetRunState(dir.path.c_str(), "");
  dir.Write("uputdata.lst", "Alpha\r\nBe\rta\r\n\x1A" "gamma\n");
  NameList list;
  ReadNameListFile("uputdata.lst", list);
  EXPECT_EQ(AddedNames(list), (Names{"alpha", "beta"}));
  ListReset(list);
}

TEST(ReadNameListFile, WhereTheFileIsLookedFor) {
  TempDir current, program;
  current.Write("both.lst", "from_current");
  program.Write("both.lst", "from_program");
  program.Write("only_program.lst", "program_only");
  program.Write("sub/nested.lst", "nested");
  current.Write("rooted.lst", "rooted");
  ResetRunState(current.path.c_str(), program.path.c_str());

  struct Case {
    std::string fileName;
    Names names;
  };
  const Case cases[] = {
      {"both.lst", {"from_current"}},
      {"BOTH.LST", {"from_current"}},  // the name is folded before it is looked for
      {"only_program.lst", {"program_only"}},
      {"sub/nested.lst", {"nested"}},
      {"missing.lst", {}},
      {"", {}},
      // A rooted name is taken as it stands, not put behind a directory.
      {current.path + "rooted.lst", {"rooted"}},
      // A drive means the name itself; on this host it names no file.
      {"c:both.lst", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    NameList list;
    ReadNameListFile(c.fileName.c_str(), list);
    EXPECT_EQ(AddedNames(list), c.names);
    ListReset(list);
  }
}

TEST(ReadNameListFile, AddsToWhatTheListHolds) {
  TempDir dir;
  ResetRunState(dir.path.c_str(), "");
  dir.Write("k.lst", "b c");
  NameList list;
  ListAdd(list, "a");
  ReadNameListFile("k.lst", list);
  EXPECT_EQ(AddedNames(list), (Names{"a", "b", "c"}));
  ListReset(list);
}

// A name with a part too long for the host is never cut down to a shorter
// name that might exist: a base of 300 letters is not the file whose name
// is its first 255.
TEST(ReadNameListFile, OverlongNameOpensNothing) {
  TempDir dir;
  ResetRunState(dir.path.c_str(), "");
  dir.Write(std::string(255, 'k'), "reached");
  NameList list;
  ReadNameListFile(std::string(300, 'k').c_str(), list);
  ReadNameListFile(std::string(HostPathLimits().path + 10, 'k').c_str(), list);
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(RecordedCount(FileCall::kOpenRead), 0u);
  ReadNameListFile(std::string(255, 'k').c_str(), list);
  EXPECT_EQ(AddedNames(list), (Names{"reached"}));
  ListReset(list);
}
