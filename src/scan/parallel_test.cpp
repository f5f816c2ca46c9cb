#include "scan/parallel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/memory.h"
#include "config/settings.h"
#include "driver/driver.h"
#include "order_stress.h"
#include "output/tag_writer.h"
#include "platform/console_fake.h"
#include "platform/files_recording.h"
#include "scan/source_file.h"
#include "targets/name_list.h"
#include "test_support.h"

namespace {

struct Output {
  std::string tags;
  std::string console;
};

// The targets (relative to dir, in the driver's order) processed as the
// driver does; with more than one thread every record is made before the
// first is committed, so that each answer a file took from before its turn
// is checked, and no file is scanned on the committing thread by chance of
// timing.
void Nothing() {}

Output RunTargets(const TempDir& dir, const std::vector<std::string>& targets, unsigned threads,
                  const std::string& settings = "", void (*whenScannedAhead)() = Nothing) {
  ResetRunState(dir.path.c_str());
  std::string tagsPath = dir.path + "tags";
  WritableSettings.OutputFileName = tagsPath.c_str();
  WritableSettings.CommentBCPL = settings.find("bcpl") != std::string::npos ? 1 : 0;
  WritableSettings.Extern = settings.find("extern") != std::string::npos ? 1 : 0;
  ListAdd(TypeNames, "int");
  // ListAdd keeps the first node first and links the rest behind it in
  // reverse: adding the first, then the rest from the last, gives the order.
  std::vector<std::string> paths;
  for (const std::string& t : targets) paths.push_back(dir.path + t);
  if (!paths.empty()) ListAdd(TargetFiles, paths[0].c_str());
  for (size_t i = paths.size(); i > 1; --i) ListAdd(TargetFiles, paths[i - 1].c_str());

  ProcessTargets(threads, whenScannedAhead);
  CloseTagFile();
  Output out{ReadWholeFile(tagsPath), FakeConsoleOutput()};
  ResetRunState();
  return out;
}

// Trees made to stress the order: every record replayed at its turn, with
// its answers checked and its file scanned again where one does not hold,
// gives the serial bytes.
TEST(ParallelRun, StressTreesGiveTheSerialBytes) {
  for (unsigned seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TempDir dir;
    std::vector<std::string> targets;
    for (const auto& [path, text] : OrderStressTree(seed)) {
      dir.Write(path, text);
      targets.push_back(path);
    }
    std::string settings = seed % 2 == 0 ? "bcpl extern" : "";
    Output serial = RunTargets(dir, targets, 1, settings);
    ASSERT_FALSE(serial.tags.empty());
    for (unsigned threads : {2u, 5u}) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      Output parallel = RunTargets(dir, targets, threads, settings);
      EXPECT_TRUE(parallel.tags == serial.tags) << "tags differ";
      EXPECT_EQ(parallel.console, serial.console);
    }
  }
}

// A tree wider than the workers may go ahead, each file using type words
// of files a few places before it: records wait for their turn while those
// files are committed, and the ones made too early are made again by the
// workers that have nothing else to scan.
TEST(ParallelRun, TreeWiderThanTheWorkersGoAheadGivesTheSerialBytes) {
  TempDir dir;
  std::vector<std::string> targets;
  for (int i = 0; i < 600; ++i) {
    std::string text = "#define M" + std::to_string(i) + " 1\ntypedef int T" + std::to_string(i) + ";\n";
    for (int back : {1, 7, 40, 150}) {
      std::string n = std::to_string(i >= back ? i - back : i + back);
      text += "int v" + n + " M" + n + ";\nT" + n + " w" + n + " T" + n + ";\n";
    }
    std::string name = "f" + std::to_string(i) + ".c";
    dir.Write(name, text);
    targets.push_back(name);
  }
  Output serial = RunTargets(dir, targets, 1);
  for (unsigned threads : {2u, 3u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    Output parallel = RunTargets(dir, targets, threads);
    EXPECT_TRUE(parallel.tags == serial.tags) << "tags differ";
    EXPECT_EQ(parallel.console, serial.console);
  }
}

// The cases one by one, each written so that a record made before its turn
// holds a wrong answer or a wrong guess about the includes.
TEST(ParallelRun, WhatEarlierFilesDoIsSeenAtItsTurn) {
  struct Case {
    const char* why;
    std::vector<std::pair<std::string, std::string>> files;  // in the driver's order
    const char* tags;
  };
  const Case cases[] = {
      {"a macro of an earlier file",
       {{"a.c", "#define M 1\n"}, {"b.c", "int v M;\n"}},
       "a.c(1):M\r\nb.c(1):v\r\n"},
      {"a typedef inside an include, seen after the include line only",
       {{"a.c", "int x T;\n#include \"t.h\"\nint y T;\n"}, {"t.h", "typedef int T;\n"}},
       "a.c(1):T\r\nt.h(1):T\r\na.c(3):y\r\n"},
      {"an include cycle: each file once",
       {{"a.c", "#include \"b.h\"\nint v B;\n"}, {"b.h", "#include \"a.c\"\n#define B 1\n"}},
       "b.h(2):B\r\na.c(2):v\r\n"},
      {"an unbalanced brace ends a file before its macro",
       {{"a.c", "int a;\n}\n#define M 1\n"}, {"b.c", "int v M;\n"}},
       "a.c(1):a\r\nb.c(1):M\r\n"},
      {"a typedef after an asm line",
       {{"a.c", "asm nop\ntypedef int T;\n"}, {"b.c", "int v T;\n"}},
       "a.c(2):T\r\nb.c(1):v\r\n"},
      {"one header under two spellings is scanned once, under the first",
       {{"a.c", "#include \"h.h\"\n#include \"./h.h\"\nint v H;\n"}, {"h.h", "#define H 1\n"}},
       "h.h(1):H\r\na.c(3):v\r\n"},
      {"a target included before under another spelling is not scanned again",
       {{"a.c", "#include \"./h.h\"\n"}, {"h.h", "#define H 1\n"}, {"b.c", "int v H;\n"}},
       "h.h(1):H\r\nb.c(1):v\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    std::vector<std::string> targets;
    for (const auto& [path, text] : c.files) {
      dir.Write(path, text);
      targets.push_back(path);
    }
    for (unsigned threads : {1u, 2u, 4u}) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      Output out = RunTargets(dir, targets, threads);
      std::string tags = out.tags;
      // The tags name files with their directory; only the file counts here.
      for (size_t at; (at = tags.find(dir.path)) != std::string::npos;) tags.erase(at, dir.path.size());
      EXPECT_EQ(tags, c.tags);
    }
  }
}

// A header that is no target under the path its include builds (here
// through "..") is recorded ahead, and still opened at its include as the
// serial run opens it: it is replayed only when it holds the same text
// then, and followed only when it opens then.
std::string changedHeader;
const char* changedTo = nullptr;  // nullptr: removed
void ChangeHeader() {
  if (changedTo == nullptr) {
    std::remove(changedHeader.c_str());
  } else {
    ASSERT_TRUE(WriteWholeFile(changedHeader, changedTo));
  }
}

TEST(ParallelRun, HeaderRecordedAheadStandsForTheFileAtItsInclude) {
  struct Case {
    const char* why;
    const char* header;  // nullptr: removed
    const char* tags;
  };
  const Case cases[] = {
      {"the same text", "#define M 1\n", "h.h(1):M\r\na.c(2):v\r\n"},
      {"changed after it was recorded", "#define N 1\n", "h.h(1):N\r\na.c(2):M\r\n"},
      {"a longer text", "#define N 1\n#define M 2\n", "h.h(1):N\r\nh.h(2):M\r\na.c(2):v\r\n"},
      {"removed after it was recorded", nullptr, "a.c(2):M\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    for (unsigned threads : {1u, 3u}) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      TempDir dir;
      dir.Write("a.c", "#include \"sub/../h.h\"\nint v M;\n");
      dir.MakeDir("sub");
      changedHeader = dir.Write("h.h", "#define M 1\n");
      changedTo = c.header;
      // The serial run reads nothing ahead: the change is made before it.
      if (threads == 1) ChangeHeader();
      std::string tags = RunTargets(dir, {"a.c"}, threads, "", ChangeHeader).tags;
      for (size_t at; (at = tags.find(dir.path)) != std::string::npos;) tags.erase(at, dir.path.size());
      EXPECT_EQ(tags, c.tags);
    }
  }
}

// ESC held while a record is replayed stops that file where the serial scan
// would look at the key (a statement start); what it would have added after
// the stop is not added, and the next file's record, made without knowing
// of the stop, is checked against that.
TEST(ParallelRun, EscapeStopsTheFileBeingReplayed) {
  TempDir dir;
  dir.Write("a.c", "#define EARLY 1\nint x;\n#define LATE 1\n");
  dir.Write("b.c", "int v EARLY;\nint w LATE;\n");
  ResetRunState(dir.path.c_str());
  std::string tagsPath = dir.path + "tags";
  WritableSettings.OutputFileName = tagsPath.c_str();
  // One answer per statement start that comes before an event of the
  // record: the define of EARLY, then the line of x: held there, and
  // released on the call after.
  FakeKeyboardSetEscapeAnswers({0, 1, 1, 0});
  ListAdd(TypeNames, "int");
  std::string a = dir.path + "a.c", b = dir.path + "b.c";
  ListAdd(TargetFiles, a.c_str());
  ListAdd(TargetFiles, b.c_str());
  ProcessTargets(3, Nothing);
  CloseTagFile();
  std::string tags = ReadWholeFile(tagsPath);
  for (size_t at; (at = tags.find(dir.path)) != std::string::npos;) tags.erase(at, dir.path.size());
  EXPECT_EQ(tags, "a.c(1):EARLY\r\nb.c(1):v\r\nb.c(2):LATE\r\n");
  EXPECT_EQ(FakeConsoleOutput(), a + "\n" + a + " \x92\x86\x92\x66\n" + b + "\n");
  EXPECT_EQ(FakeKeyboardDrainCount(), 1);
  ResetRunState();
}

// The run goes serial (memory or handles ran short) as the first record is
// taken to be replayed, before its replay begins: the names it tells by
// their ids are still there when it is replayed, and the bytes are the
// serial ones.
void GoSerialAtTheFirstHandle() {
  BeforeNextTakeHandle([] { EXPECT_TRUE(GiveBackMemory()); });
}

TEST(ParallelRun, GoingSerialAsARecordIsTakenKeepsItsNames) {
  TempDir dir;
  dir.Write("a.c", "typedef int T;\nT a;\nint f(T x) { return x; }\n");
  dir.Write("b.c", "T b;\ntypedef T U;\nU c;\n");
  dir.Write("c.c", "U d;\nT e;\n");
  const std::vector<std::string> targets = {"a.c", "b.c", "c.c"};
  Output serial = RunTargets(dir, targets, 1);
  ASSERT_NE(serial.tags.find("c.c(1):d"), std::string::npos);
  for (unsigned threads : {2u, 4u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    Output parallel = RunTargets(dir, targets, threads, "", GoSerialAtTheFirstHandle);
    EXPECT_EQ(parallel.tags, serial.tags);
    EXPECT_EQ(parallel.console, serial.console);
  }
}

}  // namespace
