#include "targets/file_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/settings.h"
#include "platform/files_recording.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

using Paths = std::vector<std::string>;

Paths Sorted(Paths paths) {
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Relative paths written with '/' become the host's form.
std::string Host(std::string path) {
  std::replace(path.begin(), path.end(), '/', HostSeparator());
  return path;
}

// A name the search lists, as it stands in its paths: spelled as on disk
// where the host tells case twins apart, else folded.
std::string Listed(std::string name) {
  if (!HostKeepsListedSpelling())
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
  return name;
}

}  // namespace

// The subdirectories come first, depth first, each level in listing order,
// then the files of the level; ListAdd then holds them as the driver will
// process them.
TEST(ExpandFileSpec, SubdirectoriesFirstDepthFirst) {
  TempDir dir;
  dir.Write("a.c", "");
  dir.Write("b.c", "");
  dir.Write("notes.txt", "");
  dir.Write("x/x1.c", "");
  dir.Write("y/y1.c", "");
  dir.Write(".hid/h.c", "");
  dir.Write(".h.c", "");
  ResetRunState(dir.path.c_str(), "");
  WritableSettings.SearchSubDir = 1;
  NameList list;
  ExpandFileSpec(list, "*.c");
  const std::string& d = dir.path;
  EXPECT_EQ(HeldNames(list), (Paths{d + Host("x/x1.c"), d + "b.c", d + "a.c", d + Host("y/y1.c")}));
  ListReset(list);

  dir.Write("x/deep/d.c", "");
  ExpandFileSpec(list, "*.c");
  EXPECT_EQ(HeldNames(list), (Paths{d + Host("x/deep/d.c"), d + "b.c", d + "a.c", d + Host("y/y1.c"),
                               d + Host("x/x1.c")}));
  ListReset(list);

  WritableSettings.SearchSubDir = 0;
  ExpandFileSpec(list, "*.c");
  EXPECT_EQ(HeldNames(list), (Paths{d + "a.c", d + "b.c"}));
  ListReset(list);
}

TEST(ExpandFileSpec, SpecsInOneDirectory) {
  TempDir dir;
  dir.Write("main.c", "");
  dir.Write("Main2.C", "");  // found by a lower-case spec, listed as Listed says
  dir.Write("m.h", "");
  dir.Write("lib.h", "");
  dir.Write("readme", "");
  dir.Write("tool.cpp", "");
  dir.Write("main", "");
  dir.Write("SRC/s.c", "");
  dir.Write("SRC/Sub/t.c", "");
  dir.MakeDir("empty.c");  // a directory is never a file, whatever its name
  // A double-byte name whose second byte is a backslash's code, made through
  // the file services so that on every host the name on disk is the one the
  // system lists (on Windows the Shift-JIS bytes, not the ANSI code page's).
  const int made = PlatformOpenWrite((dir.path + "\x95\x5C.c").c_str());
  ASSERT_GE(made, 0);
  ASSERT_TRUE(PlatformClose(made));
  ResetRunState(dir.path.c_str(), "");
  const std::string& d = dir.path;

  struct Case {
    int searchSubDir;
    std::string spec;
    Paths paths;
  };
  const Case cases[] = {
      {0, "main.c", {d + "main.c"}},
      {0, "main2.c", {d + Listed("Main2.C")}},
      {0, "*.*", {d + "lib.h", d + "m.h", d + "main.c", d + Listed("Main2.C"), d + "\x95\x5C.c"}},
      {0, "?.c", {d + "\x95\x5C.c"}},
      {0, "*.h", {d + "lib.h", d + "m.h"}},
      {0, "m*.c", {d + "main.c", d + Listed("Main2.C")}},
      {0, "main?.c", {d + "main.c", d + Listed("Main2.C")}},
      {0, "main", {}},
      {0, "*", {}},
      {0, "tool.cpp", {}},
      {0, "src", {}},
      {0, Host("src/"), {}},
      {1, Host("src/"), {}},
      {0, "empty.c", {}},
      {0, Host("src/*.c"), {d + Host("src/s.c")}},
      {1, Host("src/*.c"), {d + Host("src/s.c"), d + Host("src/" + Listed("Sub") + "/t.c")}},
      {0, Host("nothere/*.c"), {}},
      // A drive before a relative directory plays no part: the current
      // directory is the base.
      {0, "c:main.c", {d + "main.c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec + (c.searchSubDir ? " /s" : ""));
    WritableSettings.SearchSubDir = static_cast<int16_t>(c.searchSubDir);
    NameList list;
    ExpandFileSpec(list, c.spec.c_str());
    EXPECT_EQ(Sorted(HeldNames(list)), Sorted(c.paths));
    ListReset(list);
  }
}

// On a host where a backslash can be part of a listed name, such a name is
// passed over: the path made of it would name a file in a subdirectory.
TEST(ExpandFileSpec, NameWithBackslashIsPassedOver) {
  if (HostSeparator() != '/') GTEST_SKIP() << "names cannot hold a backslash here";
  TempDir dir;
  dir.Write("a\\b.c", "");
  dir.Write("a/b.c", "");
  dir.Write("c.c", "");
  ResetRunState(dir.path.c_str(), "");
  WritableSettings.SearchSubDir = 1;
  NameList list;
  ExpandFileSpec(list, "*.c");
  EXPECT_EQ(Sorted(HeldNames(list)), (Paths{dir.path + "a/b.c", dir.path + "c.c"}));
  ListReset(list);
}

// A path already listed is passed over and the rest of the directory is
// still searched; no path is ever listed twice.
TEST(ExpandFileSpec, NoPathTwice) {
  TempDir dir;
  dir.Write("a.c", "");
  dir.Write("b.c", "");
  dir.Write("c.c", "");
  dir.Write("sub/s.c", "");
  ResetRunState(dir.path.c_str(), "");
  const std::string& d = dir.path;
  NameList list;
  ListAdd(list, (d + "b.c").c_str());
  ExpandFileSpec(list, "*.c");
  EXPECT_EQ(Sorted(HeldNames(list)), (Paths{d + "a.c", d + "b.c", d + "c.c"}));

  WritableSettings.SearchSubDir = 1;
  ExpandFileSpec(list, "a.c");
  ExpandFileSpec(list, "*.c");
  ExpandFileSpec(list, Host("sub/*.c").c_str());
  EXPECT_EQ(Sorted(HeldNames(list)), (Paths{d + "a.c", d + "b.c", d + "c.c", d + Host("sub/s.c")}));
  ListReset(list);
}

TEST(ExpandFileSpec, PathsBeginWithTheBaseDirectoryAsWritten) {
  TempDir dir;
  dir.Write("lib/l.c", "");
  dir.MakeDir("work");
  std::string work = dir.path + Host("work/");
  ResetRunState(work.c_str(), "");
  NameList list;
  // Not normalised: the ".." stays as written.
  ExpandFileSpec(list, Host("../lib/*.c").c_str());
  EXPECT_EQ(HeldNames(list), (Paths{work + Host("../lib/l.c")}));
  ListReset(list);
  // A rooted directory is not put behind the current directory.
  std::string rooted = dir.path + Host("lib/*.c");
  ExpandFileSpec(list, rooted.c_str());
  EXPECT_EQ(HeldNames(list), (Paths{dir.path + Host("lib/l.c")}));
  ListReset(list);
}

// A spec longer than the host's paths may be is not cut to its first part,
// which here would name a file that exists.
TEST(ExpandFileSpec, OverlongSpecAddsNothing) {
  TempDir dir;
  dir.Write("a.c", "");
  ResetRunState(dir.path.c_str(), "");
  const size_t limit = HostPathLimits().path;
  ASSERT_LT(dir.path.size() + 3, limit);
  std::string padding(limit - dir.path.size() - 3, HostSeparator());
  std::string spec = dir.path + padding + "a.c";
  ASSERT_EQ(spec.size(), limit);
  NameList list;
  ExpandFileSpec(list, (spec + "x.c").c_str());
  ExpandFileSpec(list, spec.c_str());
  EXPECT_EQ(list.first, nullptr);
  // One separator fewer and the path fits.
  std::string fitting = dir.path + padding.substr(1) + "a.c";
  ExpandFileSpec(list, fitting.c_str());
  EXPECT_EQ(HeldNames(list), (Paths{fitting}));
  ListReset(list);
}

// Within one batch of specs a directory is read once: the specs of one
// command line see the same listing, so /s *.c *.h walks the tree once.
TEST(ExpandFileSpec, BatchListsEachDirectoryOnce) {
  TempDir dir;
  dir.Write("a.c", "");
  dir.Write("sub/b.h", "");
  ResetRunState(dir.path.c_str(), "");
  WritableSettings.SearchSubDir = 1;
  NameList list;
  BeginSpecBatch();
  ExpandFileSpec(list, "*.c");
  dir.Write("late.h", "");  // made after the listing was read
  ExpandFileSpec(list, "*.h");
  EndSpecBatch();
  EXPECT_EQ(Sorted(HeldNames(list)), Sorted({dir.path + "a.c", dir.path + Host("sub/b.h")}));
  EXPECT_EQ(Sorted(RecordedPaths(FileCall::kListDirectory)), Sorted({dir.path, dir.path + Host("sub/")}));

  // Outside a batch every search reads the directory anew.
  ExpandFileSpec(list, "*.h");
  EXPECT_EQ(ListContains(list, (dir.path + "late.h").c_str()), 1);
  ListReset(list);
}

