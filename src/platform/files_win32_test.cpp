// The Windows file services, on real files in a temporary directory. The
// fixtures are made with the wide API, so that names outside ASCII are what
// the file system holds.
#include "platform/platform.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

std::wstring WideAscii(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// The ASSERT macros need a void function and leave only this helper: after a failed fixture the
// test itself goes on. Attributes are set last, on the finished file.
void MakeFile(const std::wstring& path, const std::string& content, DWORD attributes = 0) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr));
  // The file was opened with no sharing, so until this close no service under test could open it.
  CloseHandle(file);
  if (attributes != 0) {
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes));
  }
}

void MakeDirectory(const std::wstring& path, DWORD attributes = 0) {
  ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
  if (attributes != 0) {
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes));
  }
}

// Reads to the end of the file and leaves the handle open. A read error (-1) ends the loop as
// well, and the check after it tells it from the end (0). "aaaa" comes as 3 bytes, then 1, then 0.
std::string ReadAll(int handle) {
  std::string content;
  char buffer[3];  // smaller than the files: the reads go on where they stopped
  long got;
  while ((got = PlatformRead(handle, buffer, sizeof buffer)) > 0) content.append(buffer, got);
  EXPECT_EQ(got, 0);
  return content;
}

std::string Listing(const std::vector<DirEntry>& entries) {
  std::string text;
  for (const DirEntry& e : entries) text += e.name + (e.isDirectory ? "\\ " : " ");
  return text;
}

// The temporary directory's path without its closing '/'.
std::string Bare(const TempDir& dir) { return dir.path.substr(0, dir.path.size() - 1); }

// Changes the current directory for one test and goes back afterwards.
struct CurrentDirectoryScope {
  std::wstring saved;
  CurrentDirectoryScope() {
    saved.resize(GetCurrentDirectoryW(0, nullptr));
    saved.resize(GetCurrentDirectoryW(static_cast<DWORD>(saved.size()), &saved[0]));
  }
  ~CurrentDirectoryScope() { SetCurrentDirectoryW(saved.c_str()); }
};

}  // namespace

TEST(FilesWin32, ListsEntriesInByteOrderWithoutHiddenOrSystemOnes) {
  TempDir dir;
  std::wstring root = WideAscii(dir.path);
  for (const char* name : {"b.c", "A.H", "a.c", "_x.c"}) MakeFile(root + WideAscii(name), "");
  MakeDirectory(root + L"sub");
  MakeFile(root + L"hidden.c", "", FILE_ATTRIBUTE_HIDDEN);
  MakeFile(root + L"system.c", "", FILE_ATTRIBUTE_SYSTEM);
  MakeDirectory(root + L"hid", FILE_ATTRIBUTE_HIDDEN);
  MakeFile(root + L"\u8868.c", "");  // 表: Shift-JIS 95 5C, a backslash as its second byte
  MakeFile(root + L"\u00e9.c", "");  // é: no Shift-JIS spelling, so the system cannot name it

  // 'A' 41 < '_' 5F < 'a' 61, whatever order the file system keeps.
  const std::string expected = "A.H _x.c a.c b.c sub\\ \x95\x5C.c ";
  std::string bare = Bare(dir);
  // The path ends in '/', in '\' and in neither: the service adds a separator only where none
  // stands, and the three must list the same.
  for (const std::string& spelling : {dir.path, bare + "\\", bare}) {
    SCOPED_TRACE(spelling);
    std::vector<DirEntry> entries;
    ASSERT_TRUE(PlatformListDirectory(spelling.c_str(), entries));
    // The name that starts with byte 95 comes last, after 's' 73, because std::string compares
    // bytes as unsigned.
    EXPECT_EQ(Listing(entries), expected);
  }
}

TEST(FilesWin32, LinksToDirectoriesAreNotListedLinksToFilesAre) {
  TempDir dir;
  std::wstring root = WideAscii(dir.path);
  MakeDirectory(root + L"real");
  MakeFile(root + L"real\\f.c", "");
  const DWORD unprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  // Creating links takes a privilege or the developer mode of Windows, so a refusal skips the test
  // rather than failing it.
  if (!CreateSymbolicLinkW((root + L"loop").c_str(), (root + L"real").c_str(),
                           SYMBOLIC_LINK_FLAG_DIRECTORY | unprivileged) ||
      !CreateSymbolicLinkW((root + L"g.c").c_str(), (root + L"real\\f.c").c_str(), unprivileged))
    GTEST_SKIP() << "this host makes no symbolic links here (error " << GetLastError() << ")";
  // Wine answers the call and makes nothing.
  DWORD loop = GetFileAttributesW((root + L"loop").c_str());
  // The attributes are those of the link itself, not of its target, so a real link shows the
  // reparse bit.
  if (loop == INVALID_FILE_ATTRIBUTES || !(loop & FILE_ATTRIBUTE_REPARSE_POINT) ||
      GetFileAttributesW((root + L"g.c").c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "this host made no symbolic links";

  std::vector<DirEntry> entries;
  ASSERT_TRUE(PlatformListDirectory(dir.path.c_str(), entries));
  // loop is a directory with the reparse bit and is passed over; g.c has that bit too but is no
  // directory, so it stays.
  EXPECT_EQ(Listing(entries), "g.c real\\ ");
}

TEST(FilesWin32, DirectoriesThatCannotBeListed) {
  TempDir dir;
  dir.MakeDir("empty");
  // The stale entry shows that the list is cleared even when nothing is found. An empty directory
  // is a success: its . and .. are skipped.
  std::vector<DirEntry> entries(1, DirEntry{"stale", false});
  EXPECT_TRUE(PlatformListDirectory((dir.path + "empty").c_str(), entries));
  EXPECT_TRUE(entries.empty());

  dir.Write("file.c", "");
  // A missing directory, a file in place of one, and a name ending in a lone lead byte, which
  // fails in the conversion before the host is asked.
  for (const std::string& missing : {dir.path + "none", dir.path + "file.c", dir.path + "x\x95"}) {
    SCOPED_TRACE(missing);
    entries.assign(1, DirEntry{"stale", false});
    EXPECT_FALSE(PlatformListDirectory(missing.c_str(), entries));
    EXPECT_TRUE(entries.empty());
  }
}

// Near MAX_PATH the plain form of the API gives up: "dir\*" of a directory of
// 258 characters is 260 long.
TEST(FilesWin32, ListsAndOpensPastMaxPath) {
  TempDir dir;
  // The path without its '/' plus the backslash is as long as dir.path, and the d's fill up to
  // 258: with a dir.path of 40 that is 39 + 1 + 218. The temporary path must be shorter than 258,
  // or the subtraction wraps.
  std::string deep = Bare(dir) + "\\" + std::string(258 - dir.path.size(), 'd');
  ASSERT_EQ(deep.size(), 258u);
  // The fixture needs the long form itself, since the plain CreateDirectoryW refuses a path of
  // this length. That form takes no '/', hence the backslash joined above.
  std::wstring longDeep = L"\\\\?\\" + WideAscii(deep);
  MakeDirectory(longDeep);
  MakeFile(longDeep + L"\\f.c", "deep");

  std::vector<DirEntry> entries;
  ASSERT_TRUE(PlatformListDirectory(deep.c_str(), entries));
  EXPECT_EQ(Listing(entries), "f.c ");
  // 258 + 4 = 262 characters, so opening goes through the long form as well.
  int handle = PlatformOpenRead((deep + "\\f.c").c_str());
  ASSERT_GE(handle, 0);
  EXPECT_EQ(ReadAll(handle), "deep");
  EXPECT_TRUE(PlatformClose(handle));
  DeleteFileW((longDeep + L"\\f.c").c_str());  // TempDir cannot remove what is that deep
  // Only an empty directory can be removed, so the file is closed and deleted first.
  RemoveDirectoryW(longDeep.c_str());
}

TEST(FilesWin32, ReadsRegularFilesInBinary) {
  TempDir dir;
  // The literal is split because "\x1ac" would be read as one escape: c is a hex digit. The bytes
  // are a, CR, LF, b, 1A, c, six in all; a text mode read would drop the CR and stop at 1A.
  std::string path = dir.Write("a.c", "a\r\nb\x1a" "c");
  int handle = PlatformOpenRead(path.c_str());
  ASSERT_GE(handle, 0);
  EXPECT_EQ(PlatformFileSize(handle), 6);
  EXPECT_EQ(ReadAll(handle), "a\r\nb\x1a" "c");
  EXPECT_TRUE(PlatformClose(handle));
  // Closing marks the slot free, so the second close and the calls below are refused by the handle
  // table. That is why the read may be given a null buffer.
  EXPECT_FALSE(PlatformClose(handle));
  EXPECT_EQ(PlatformRead(handle, nullptr, 0), -1);
  EXPECT_EQ(PlatformFileSize(handle), -1);
}

TEST(FilesWin32, HandlesStayApartAndAreReused) {
  TempDir dir;
  std::string a = dir.Write("a.c", "aaaa");
  std::string b = dir.Write("b.c", "bb");
  int first = PlatformOpenRead(a.c_str());
  int second = PlatformOpenRead(b.c_str());
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  EXPECT_NE(first, second);
  EXPECT_TRUE(PlatformClose(first));
  // The new file takes the lowest free slot, the one first had. Reading second before third shows
  // that the reuse did not disturb the file still open.
  int third = PlatformOpenRead(a.c_str());
  ASSERT_GE(third, 0);
  EXPECT_EQ(ReadAll(second), "bb");
  EXPECT_EQ(ReadAll(third), "aaaa");
  EXPECT_TRUE(PlatformClose(second));
  EXPECT_TRUE(PlatformClose(third));
}

TEST(FilesWin32, DevicesDirectoriesAndMissingFilesAreNotOpened) {
  TempDir dir;
  dir.MakeDir("sub");
  // NUL opens but is no disk file, a directory is refused by CreateFileW without backup semantics,
  // and the empty path is turned away before the host is asked.
  for (const std::string& path : {std::string("NUL"), std::string("nul"), std::string("CON"),
                                  dir.path + "sub", dir.path + "missing.c", std::string()}) {
    SCOPED_TRACE(path);
    int handle = PlatformOpenRead(path.c_str());
    EXPECT_EQ(handle, -1);
    // Reached with a handle only when the check above has failed; it keeps that file from staying
    // open.
    if (handle >= 0) PlatformClose(handle);
  }
}

TEST(FilesWin32, ShiftJisNamesOpenExactlyTheFileTheyName) {
  TempDir dir;
  std::wstring root = WideAscii(dir.path);
  MakeFile(root + L"\u8868.c", "hyo");
  // What a lone lead byte would become if it were converted leniently.
  MakeFile(root + L"x\u30fb", "wrong file");

  // 95 5C must be converted as one character; taken byte by byte, 5C would split the path at a
  // backslash.
  std::string sjis = dir.path + "\x95\x5C.c";
  EXPECT_TRUE(PlatformExists(sjis.c_str()));
  int handle = PlatformOpenRead(sjis.c_str());
  ASSERT_GE(handle, 0);
  EXPECT_EQ(ReadAll(handle), "hyo");
  PlatformClose(handle);

  // A lead byte with nothing after it is no Shift-JIS text, so the strict conversion fails and the
  // open for writing creates no file either.
  std::string broken = dir.path + "x\x95";
  EXPECT_FALSE(PlatformExists(broken.c_str()));
  EXPECT_EQ(PlatformOpenRead(broken.c_str()), -1);
  EXPECT_EQ(PlatformOpenWrite(broken.c_str()), -1);
}

TEST(FilesWin32, WriteCreatesOrEmptiesTheFile) {
  TempDir dir;
  std::wstring root = WideAscii(dir.path);
  // The 29 bytes here are more than the 5 written below: without the cut at opening, 24 old bytes
  // would remain behind them.
  dir.Write("old", "a much longer earlier content");
  // CREATE_ALWAYS would refuse this file for its hidden attribute; the service opens it as it is
  // and then cuts it.
  MakeFile(root + L"hidden", "earlier", FILE_ATTRIBUTE_HIDDEN);
  for (const char* name : {"new", "old", "hidden"}) {
    SCOPED_TRACE(name);
    std::string path = dir.path + name;
    int handle = PlatformOpenWrite(path.c_str());
    ASSERT_GE(handle, 0);
    EXPECT_TRUE(PlatformWrite(handle, "x\ny\r\n", 5));  // no line end is changed
    EXPECT_TRUE(PlatformClose(handle));
    EXPECT_EQ(ReadWholeFile(path), "x\ny\r\n");
  }
  // Opening for writing creates a missing file but not the directories above it.
  EXPECT_EQ(PlatformOpenWrite((dir.path + "no\\such\\dir").c_str()), -1);
  EXPECT_FALSE(PlatformWrite(-1, "x", 1));
}

TEST(FilesWin32, ExistsForFilesAndDirectories) {
  TempDir dir;
  dir.Write("sub/a.c", "");
  // Windows ignores case in names and takes both separators. The empty path does not exist,
  // although a listing takes it for the current directory.
  const struct {
    std::string path;
    bool exists;
  } cases[] = {
      {dir.path + "sub/a.c", true},  {dir.path + "SUB\\A.C", true}, {dir.path + "sub", true},
      {dir.path + "sub\\", true},    {dir.path + "b.c", false},     {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PlatformExists(c.path.c_str()), c.exists);
  }
}

TEST(FilesWin32, CurrentDirectoryAsTheHostSpellsIt) {
  // Saves the directory before the first change, and its destructor goes back even when an ASSERT
  // leaves the test early.
  CurrentDirectoryScope scope;
  TempDir dir;
  std::wstring root = WideAscii(dir.path);
  MakeDirectory(root + L"\u8868");
  std::string expected = Bare(dir) + "\\\x95\x5C";
  std::string current;
  ASSERT_TRUE(SetCurrentDirectoryW((root + L"\u8868").c_str()));
  ASSERT_TRUE(PlatformCurrentDirectory(current));
  EXPECT_EQ(current, expected);

  // The root keeps its separator.
  ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\"));
  ASSERT_TRUE(PlatformCurrentDirectory(current));
  EXPECT_EQ(current, "C:\\");
}

// C:\Users\José has no Shift-JIS spelling; its short name names it all the same.
TEST(FilesWin32, CurrentDirectoryWithoutShiftJisSpellingIsReachedByItsShortName) {
  CurrentDirectoryScope scope;
  TempDir dir;
  std::wstring root = WideAscii(dir.path);
  MakeDirectory(root + L"jos\u00e9");
  MakeFile(root + L"jos\u00e9\\mark.c", "");
  ASSERT_TRUE(SetCurrentDirectoryW((root + L"jos\u00e9").c_str()));
  std::string current;
  ASSERT_TRUE(PlatformCurrentDirectory(current));
  std::vector<DirEntry> entries;
  // The short name differs between machines, so its text is not compared: finding mark.c through
  // it shows that it leads to the right directory. The volume must keep short names, or the call
  // above fails.
  ASSERT_TRUE(PlatformListDirectory(current.c_str(), entries));
  EXPECT_EQ(Listing(entries), "mark.c ");
}

TEST(FilesWin32, ExecutableDirectoryHoldsTheTestProgram) {
  std::string directory;
  ASSERT_TRUE(PlatformExecutableDirectory(directory));
  ASSERT_FALSE(directory.empty());
  // The closing separator is kept, so a file name can be appended directly, as the next check
  // does.
  EXPECT_EQ(directory.back(), '\\');
  // Ties the test to the name of its program: renaming the target in the build needs a change
  // here.
  EXPECT_TRUE(PlatformExists((directory + "zemrak_tests.exe").c_str()));
}

TEST(FilesWin32, HostTraits) {
  EXPECT_EQ(HostSeparator(), '\\');
  const struct {
    const char* text;
    bool isSwitch;
    bool endsInSeparator;
  } cases[] = {
      {"/s", true, false},     {"-s", true, false},     {"/", true, true},
      {"c:\\src\\", false, true}, {"c:/src/", false, true}, {"c:", false, false},
      {"\\src", false, false}, {"", false, false},
      // The last byte decides, also when it ends a double-byte character.
      {"\x95\x5C", false, true},
  };
  // "/" alone is both a switch and a closing separator, and the colon of "c:" is no separator. The
  // empty text is no switch, as its first byte is the closing NUL, and its length 0 keeps the
  // other test from reading before it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HostIsSwitch(c.text), c.isSwitch);
    EXPECT_EQ(HostEndsInSeparator(c.text, std::strlen(c.text)), c.endsInSeparator);
  }
}
