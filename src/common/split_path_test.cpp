#include "common/split_path.h"

#include <gtest/gtest.h>

struct SplitCase {
  const char* path;
  const char* drive;
  const char* directory;
  const char* base;
  const char* extension;
};

static void Check(const SplitCase& c, const PathLimits& limits) {
  SCOPED_TRACE(c.path);
  PathParts parts;
  SplitPath(c.path, parts, limits);
  EXPECT_EQ(parts.drive, c.drive);
  EXPECT_EQ(parts.directory, c.directory);
  EXPECT_EQ(parts.base, c.base);
  EXPECT_EQ(parts.extension, c.extension);
}

TEST(SplitPath, DosLimits) {
  const SplitCase cases[] = {
      {"c:\\src\\main.c", "c:", "\\src\\", "main", ".c"},
      {"main.c", "", "", "main", ".c"},
      {"  a:/x/y.h", "a:", "/x/", "y", ".h"},
      {"c:main.c", "c:", "", "main", ".c"},
      {"\\src\\", "", "\\src\\", "", ""},
      {"src", "", "", "src", ""},
      {"a.b.c", "", "", "a.b", ".c"},
      {"\\x\\.", "", "\\x\\.", "", ""},
      {"..", "", "..", "", ""},
      {"c:\\a\\..", "c:", "\\a\\..", "", ""},
      {"verylongname.cpp", "", "", "verylong", ".cpp"},   // base cut to 8
      {"x.longext", "", "", "x", ".lon"},                 // extension cut to 4
      {"", "", "", "", ""},
      // 0x95 0x5C is one double-byte character: its second byte is no separator.
      {"\\d\\\x95\\.c", "", "\\d\\", "\x95\\", ".c"},
      {"\x95\\\\x.h", "", "\x95\\\\", "x", ".h"},
      // A lead byte before a byte that closes no double-byte character is a
      // character of its own: UTF-8 "\xE3\x81\x82" (a) keeps its '/' and its dot.
      {"\xE3\x81\x82/a.c", "", "\xE3\x81\x82/", "a", ".c"},
      {"\\d\\\x82.c", "", "\\d\\", "\x82", ".c"},
  };
  for (const SplitCase& c : cases) Check(c, kDosPathLimits);
}

TEST(SplitPath, DosLimitsCutDirectoryAndLookAtEightyCharacters) {
  std::string dir = "\\" + std::string(70, 'd') + "\\";
  PathParts parts;
  SplitPath((dir + "f.c").c_str(), parts, kDosPathLimits);
  EXPECT_EQ(parts.directory.size(), 65u);
  EXPECT_EQ(parts.base, "f");

  // Only the first 80 characters count: the extension beyond them is lost.
  std::string longPath = std::string(78, 'x') + ".c";  // 80 characters exactly
  SplitPath((longPath + "pp").c_str(), parts, kDosPathLimits);
  EXPECT_EQ(parts.extension, ".c");
}

TEST(SplitPath, HostLimitsKeepLongNames) {
  const SplitCase cases[] = {
      {"/home/me/src/verylongname.cpp", "", "/home/me/src/", "verylongname", ".cpp"},
      {"x.longext", "", "", "x", ".longext"},
  };
  for (const SplitCase& c : cases) Check(c, HostPathLimits());
  std::string deep = "/" + std::string(300, 'd') + "/" + std::string(200, 'f') + ".c";
  PathParts parts;
  SplitPath(deep.c_str(), parts);
  EXPECT_EQ(parts.directory.size(), 302u);
  EXPECT_EQ(parts.base.size(), 200u);
}
