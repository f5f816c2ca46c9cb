#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "test_support.h"

namespace {

// Runs each test inside a fresh temporary directory, so relative paths (and
// a file whose name looks like a drive) can be used as the system uses them.
class FilesPosix : public ::testing::Test {
 protected:
  void SetUp() override {
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    saved_ = here;
    ASSERT_EQ(chdir(dir_.path.c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(saved_.c_str()), 0); }

  // The whole content of a file opened through the platform; "<none>" when
  // it cannot be opened.
  static std::string ReadThrough(const std::string& path) {
    int handle = PlatformOpenRead(path.c_str());
    if (handle < 0) return "<none>";
    std::string content;
    char buffer[7];  // small, so the loop over several reads is exercised
    long got;
    while ((got = PlatformRead(handle, buffer, sizeof buffer)) > 0) content.append(buffer, got);
    EXPECT_EQ(got, 0);
    EXPECT_TRUE(PlatformClose(handle));
    return content;
  }

  // The bytes read through the platform from path while the file on disk is
  // rewritten in place (all 'z') as soon as it is open: the old bytes when
  // the open handed out what was read ahead, the new ones when it read the
  // disk. The file is given its bytes back afterwards.
  static std::string ReadWhileRewritten(const std::string& path) {
    const std::string before = ReadWholeFile(path);
    int handle = PlatformOpenRead(path.c_str());
    if (handle < 0) return "<none>";
    EXPECT_TRUE(WriteWholeFile(path, std::string(before.size(), 'z')));
    std::string content;
    char buffer[4096];
    long got;
    while ((got = PlatformRead(handle, buffer, sizeof buffer)) > 0) content.append(buffer, got);
    EXPECT_TRUE(PlatformClose(handle));
    EXPECT_TRUE(WriteWholeFile(path, before));
    return content;
  }

  static std::string Listing(const std::string& directory) {
    std::vector<DirEntry> entries;
    if (!PlatformListDirectory(directory.c_str(), entries)) return "<unreadable>";
    std::string text;
    for (const DirEntry& e : entries) text += e.name + (e.isDirectory ? "/ " : " ");
    return text;
  }

  TempDir dir_;
  std::string saved_;
};

TEST_F(FilesPosix, FoldedPathsReachAMixedCaseTree) {
  dir_.Write("Src/Include/Stdio.H", "stdio");
  dir_.Write("Src/Main.C", "main");
  struct Case {
    std::string path;
    std::string content;
  };
  const Case cases[] = {
      {"src/include/stdio.h", "stdio"},
      {dir_.path + "src/include/stdio.h", "stdio"},
      {"SRC/INCLUDE/STDIO.H", "stdio"},
      {"src\\include\\stdio.h", "stdio"},    // a DOS include name
      {"src/include\\stdio.h", "stdio"},
      {"src/./include/../main.c", "main"},   // kept as written, resolved on the way
      {"src/include/stdio.h/", "<none>"},
      {"src/include/stdio.hh", "<none>"},
      {"src/missing/stdio.h", "<none>"},
      {"c:src/main.c", "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ReadThrough(c.path), c.content);
    EXPECT_EQ(PlatformExists(c.path.c_str()), c.content != "<none>");
  }
  EXPECT_TRUE(PlatformExists("src/include"));
  EXPECT_TRUE(PlatformExists("src\\include\\"));
  EXPECT_EQ(Listing("src/include/"), "Stdio.H ");
  EXPECT_EQ(Listing("SRC\\"), "Include/ Main.C ");
  EXPECT_EQ(Listing(dir_.path + "src/"), "Include/ Main.C ");
}

// The path a file was opened under, for the console and the tags: every
// separator '/', each component as the view found it on disk.
TEST_F(FilesPosix, OpenedPathSpellsTheFileAsOnDisk) {
  dir_.Write("Src/Include/Stdio.H", "");
  dir_.Write("src.c", "");
  dir_.Write("\x95\x5C/a.h", "");  // a kanji whose second byte is 0x5C
  const struct {
    std::string path;
    std::string opened;
  } cases[] = {
      {"src.c", "src.c"},                                  // opened as given
      {"src/include/stdio.h", "Src/Include/Stdio.H"},      // resolved
      {"src\\Include\\STDIO.H", "Src/Include/Stdio.H"},    // backslashes as '/'
      {"Src\\Include/Stdio.H", "Src/Include/Stdio.H"},     // opened as given, but for '/'
      {dir_.path + "SRC/include/stdio.h", dir_.path + "Src/Include/Stdio.H"},
      {"\x95\x5C\\A.H", "\x95\x5C/a.h"},                  // 0x5C of the kanji kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    int handle = PlatformOpenRead(c.path.c_str());
    ASSERT_GE(handle, 0);
    std::string opened;
    PlatformOpenedPath(handle, opened);
    EXPECT_EQ(opened, c.opened);
    EXPECT_TRUE(PlatformClose(handle));
  }
}

// A file is known by what it is, not by how it is named: every spelling of
// one file (as given, through "..", another case, a link, read ahead) opens
// the same identity, and a case twin beside it is another file.
TEST_F(FilesPosix, OpenedFilesAreKnownByIdentity) {
  std::string a = dir_.Write("inc/Defs.h", "int d;\n");
  dir_.Write("inc/DEFS.H", "int twin;\n");
  ASSERT_EQ(symlink(a.c_str(), (dir_.path + "link.h").c_str()), 0);
  auto idOf = [](const std::string& path, FileId& id) {
    int handle = PlatformOpenRead(path.c_str());
    if (handle < 0) return false;
    bool known = PlatformOpenedFileId(handle, id);
    PlatformClose(handle);
    return known;
  };
  FileId first{}, id{};
  ASSERT_TRUE(idOf(a, first));
  for (const std::string& path : {dir_.path + "inc/../inc/Defs.h", dir_.path + "INC/Defs.h",
                                  dir_.path + "link.h", std::string("inc\\Defs.h")}) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(idOf(path, id));
    EXPECT_TRUE(id.device == first.device && id.file == first.file);
  }
  ASSERT_TRUE(idOf(dir_.path + "inc/DEFS.H", id));
  EXPECT_FALSE(id.device == first.device && id.file == first.file);

  PlatformReadAhead({a}, nullptr);
  int handle = PlatformOpenRead(a.c_str());
  ASSERT_GE(handle, 0);
  ASSERT_TRUE(PlatformOpenedFileId(handle, id));
  EXPECT_TRUE(id.device == first.device && id.file == first.file);
  PlatformClose(handle);
  PlatformReadAheadPop();
  EXPECT_FALSE(PlatformOpenedFileId(-1, id));
}

// A response file may be a pipe; a device is still refused.
TEST_F(FilesPosix, StreamsOpenPipesAndFilesButNoDevices) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "a.c\n", 4), 4);
  close(ends[1]);
  const std::string viaFd = "/dev/fd/" + std::to_string(ends[0]);
  int handle = PlatformOpenStream(viaFd.c_str());
  ASSERT_GE(handle, 0);
  char buffer[16];
  EXPECT_EQ(PlatformRead(handle, buffer, sizeof buffer), 4);
  EXPECT_EQ(PlatformRead(handle, buffer, sizeof buffer), 0);
  EXPECT_TRUE(PlatformClose(handle));
  close(ends[0]);
  EXPECT_LT(PlatformOpenRead(viaFd.c_str()), 0);  // sources stay regular files
  EXPECT_LT(PlatformOpenStream("/dev/null"), 0);
  dir_.Write("List.Rsp", "x");
  handle = PlatformOpenStream("list.rsp");
  EXPECT_GE(handle, 0);
  if (handle >= 0) {
    EXPECT_TRUE(PlatformClose(handle));
  }
}

TEST_F(FilesPosix, ExactSpellingWinsElseFirstInByteOrder) {
  dir_.Write("inc/ABC.h", "ABC");
  dir_.Write("inc/Abc.h", "Abc");
  dir_.Write("inc/abc.h", "abc");
  dir_.Write("Lib/x.h", "Lib");
  dir_.Write("lib/x.h", "lib");
  dir_.Write("lib/y.h", "lib only");
  struct Case {
    const char* path;
    const char* content;
  };
  const Case cases[] = {
      {"inc/abc.h", "abc"},
      {"inc/Abc.h", "Abc"},
      {"INC/abc.h", "abc"},  // the directory resolved, then the exact name in it
      {"INC/Abc.h", "Abc"},
      {"INC/aBC.h", "ABC"},  // no exact spelling: 'A' 'B' comes first
      {"inc/aBc.H", "ABC"},
      {"lib/x.h", "lib"},
      {"LIB/x.h", "Lib"},    // "Lib" before "lib" in byte order
      {"LIB/y.h", "<none>"}, // the directory chosen is "Lib", which has no y.h
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ReadThrough(c.path), c.content);
  }
}

TEST_F(FilesPosix, ShiftJisSecondByteBackslashIsANameByte) {
  // 0x95 0x5C is a kanji whose second byte is the code of a backslash.
  const std::string kanji = "\x95\x5C";
  dir_.Write(kanji + "/a.h", "in kanji dir");
  dir_.Write(kanji + ".h", "kanji file");
  EXPECT_EQ(ReadThrough(kanji + ".h"), "kanji file");
  EXPECT_EQ(ReadThrough(kanji + "\\a.h"), "in kanji dir");
  EXPECT_EQ(ReadThrough(kanji + "\\A.H"), "in kanji dir");
  EXPECT_EQ(Listing(kanji + "\\"), "a.h ");
}

TEST_F(FilesPosix, DriveNamesNoFile) {
  dir_.Write("c:a.h", "looks like a drive");
  dir_.MakeDir("c:");
  dir_.Write("c:/b.h", "under c:");
  EXPECT_EQ(ReadThrough("c:a.h"), "<none>");
  EXPECT_EQ(ReadThrough("c:/b.h"), "<none>");
  EXPECT_EQ(ReadThrough("C:\\b.h"), "<none>");
  EXPECT_FALSE(PlatformExists("c:a.h"));
  EXPECT_EQ(Listing("c:/"), "<unreadable>");
  EXPECT_EQ(PlatformOpenWrite("c:new.h"), -1);
  EXPECT_FALSE(PlatformExists("./c:new.h"));
  EXPECT_EQ(ReadThrough("./c:a.h"), "looks like a drive");
}

TEST_F(FilesPosix, OnlyRegularFilesAreOpenedForReading) {
  dir_.Write("real.c", "real");
  dir_.MakeDir("adir.h");
  ASSERT_EQ(mkfifo((dir_.path + "fifo.h").c_str(), 0600), 0);
  ASSERT_EQ(symlink("real.c", (dir_.path + "link.c").c_str()), 0);
  ASSERT_EQ(symlink("fifo.h", (dir_.path + "linkfifo.h").c_str()), 0);
  struct Case {
    const char* path;
    const char* content;
  };
  // Were the FIFO opened blocking, the test would hang here: no writer ever
  // comes.
  const Case cases[] = {
      {"real.c", "real"},     {"link.c", "real"},     {"adir.h", "<none>"},
      {"fifo.h", "<none>"},   {"FIFO.H", "<none>"},   {"linkfifo.h", "<none>"},
      {"/dev/null", "<none>"}, {"/dev/zero", "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ReadThrough(c.path), c.content);
  }
  // Existence is not openness: directories and FIFOs exist.
  EXPECT_TRUE(PlatformExists("adir.h"));
  EXPECT_TRUE(PlatformExists("FIFO.h"));
}

TEST_F(FilesPosix, WriteEmptiesCreatesAndReadsBack) {
  dir_.Write("tags", std::string(400000, 'x'));  // longer than what replaces it
  std::string content;
  for (int i = 0; i < 20000; ++i) content += "line" + std::to_string(i) + "\r\n";

  int handle = PlatformOpenWrite("tags");
  ASSERT_GE(handle, 0);
  ASSERT_TRUE(PlatformWrite(handle, content.data(), content.size()));
  ASSERT_TRUE(PlatformClose(handle));
  EXPECT_EQ(ReadWholeFile(dir_.path + "tags"), content);

  handle = PlatformOpenRead("tags");
  ASSERT_GE(handle, 0);
  EXPECT_EQ(PlatformFileSize(handle), static_cast<long long>(content.size()));
  EXPECT_TRUE(PlatformClose(handle));

  mode_t mask = umask(0);
  umask(mask);
  handle = PlatformOpenWrite("fresh");
  ASSERT_GE(handle, 0);
  EXPECT_TRUE(PlatformClose(handle));
  struct stat st;
  ASSERT_EQ(stat((dir_.path + "fresh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
  EXPECT_EQ(st.st_size, 0);

  EXPECT_EQ(PlatformOpenWrite("nodir/tags"), -1);
  dir_.MakeDir("adir");
  EXPECT_EQ(PlatformOpenWrite("adir"), -1);
}

TEST_F(FilesPosix, WriteFindsTheDirectoryButNeverEmptiesACaseVariant) {
  dir_.Write("Out/TAGS", "emacs tags");
  // Looking first makes the directory's contents known before the file is
  // made: a stale view of them would then miss it. Read through the view,
  // out/tags is the TAGS file.
  EXPECT_EQ(ReadThrough("out/tags"), "emacs tags");
  int handle = PlatformOpenWrite("out/tags");
  ASSERT_GE(handle, 0);
  ASSERT_TRUE(PlatformWrite(handle, "vi tags", 7));
  ASSERT_TRUE(PlatformClose(handle));
  EXPECT_EQ(ReadWholeFile(dir_.path + "Out/TAGS"), "emacs tags");
  EXPECT_EQ(ReadWholeFile(dir_.path + "Out/tags"), "vi tags");
  EXPECT_EQ(ReadThrough("OUT/tags"), "vi tags");
  EXPECT_EQ(ReadThrough("out/TAGS"), "emacs tags");
}

TEST_F(FilesPosix, FifoOutputWithoutReaderFailsAtOnce) {
  ASSERT_EQ(mkfifo((dir_.path + "fifo").c_str(), 0600), 0);
  EXPECT_EQ(PlatformOpenWrite("fifo"), -1);
}

TEST_F(FilesPosix, ListingTakesFilesAndRealDirectoriesInByteOrder) {
  dir_.Write("b.c", "");
  dir_.Write("B.h", "");
  dir_.Write("a.c", "");
  dir_.Write("\x95\x5C.c", "");  // a high byte sorts after every ASCII name
  dir_.Write(".hidden.c", "");
  dir_.Write(".git/config", "");
  dir_.Write("sub/x.c", "");
  dir_.MakeDir("Zed");
  ASSERT_EQ(symlink("a.c", (dir_.path + "lnk.c").c_str()), 0);
  ASSERT_EQ(symlink("sub", (dir_.path + "lnkdir").c_str()), 0);
  ASSERT_EQ(symlink(".", (dir_.path + "loop").c_str()), 0);
  ASSERT_EQ(symlink("missing.c", (dir_.path + "dead.c").c_str()), 0);
  ASSERT_EQ(mkfifo((dir_.path + "pipe.c").c_str(), 0600), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "sock.c");  // relative: the path may be long
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(sock);

  const std::string expected = "B.h Zed/ a.c b.c lnk.c sub/ \x95\x5C.c ";
  EXPECT_EQ(Listing(dir_.path), expected);
  EXPECT_EQ(Listing("."), expected);
  EXPECT_EQ(Listing(""), expected);
}

TEST_F(FilesPosix, ListingOfWhatIsNoDirectoryFailsEmpty) {
  dir_.Write("file.c", "");
  const char* paths[] = {"missing/", "file.c", "file.c/", "c:/"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    std::vector<DirEntry> entries = {{"stale", false}};
    EXPECT_FALSE(PlatformListDirectory(path, entries));
    EXPECT_TRUE(entries.empty());
  }
}

TEST_F(FilesPosix, ProcessDirectories) {
  std::string current;
  ASSERT_TRUE(PlatformCurrentDirectory(current));
  char real[PATH_MAX];
  ASSERT_NE(realpath(dir_.path.c_str(), real), nullptr);
  EXPECT_EQ(current, real);

  std::string program;
  ASSERT_TRUE(PlatformExecutableDirectory(program));
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(program.back(), '/');
  EXPECT_EQ(program.front(), '/');
  EXPECT_TRUE(PlatformExists((program + "zemrak_tests").c_str()));
}

// Files read ahead give the bytes they hold, in the list's order, and any
// open that is not of the head goes to the disk as usual.
TEST_F(FilesPosix, ReadAheadHandsOutTheHeadsBytes) {
  std::string a = dir_.Write("a.c", "int a;\n");
  std::string b = dir_.Write("b.c", std::string(200000, 'b'));  // several reads
  std::string c = dir_.Write("c.c", "int c;\n");
  std::string fifo = dir_.path + "f.c";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  PlatformReadAhead({a, "", fifo, b, c}, nullptr);
  EXPECT_EQ(ReadThrough(c), "int c;\n");  // not the head: read from disk
  EXPECT_EQ(ReadThrough(a), "int a;\n");
  EXPECT_EQ(ReadThrough(a), "int a;\n");  // taken already: from disk again
  PlatformReadAheadPop();
  PlatformReadAheadPop();                  // the entry never to be read
  EXPECT_EQ(ReadThrough(fifo), "<none>");  // refused, never read or waited on
  PlatformReadAheadPop();
  EXPECT_EQ(ReadThrough(b), std::string(200000, 'b'));
  PlatformReadAheadPop();
  // Each pop made the next entry the head: c's bytes were read ahead.
  EXPECT_EQ(ReadWhileRewritten(c), "int c;\n");
  PlatformReadAheadPop();                  // past the end: nothing
  EXPECT_EQ(ReadThrough(a), "int a;\n");

  // The head's bytes are those read ahead, before the open returned: a
  // file rewritten in place after the open still reads as it was.
  PlatformReadAhead({a}, nullptr);
  EXPECT_EQ(ReadWhileRewritten(a), "int a;\n");
  PlatformReadAheadPop();
  EXPECT_EQ(ReadWhileRewritten(a), "zzzzzzz");  // given up: read from disk

  // A new list replaces the old one.
  PlatformReadAhead({b, a}, nullptr);
  PlatformReadAhead({c}, nullptr);
  EXPECT_EQ(ReadWhileRewritten(c), "int c;\n");
  PlatformReadAheadPop();
}

// More files than are held ahead at once: the reading goes on as the head
// is given up, and every file in turn is handed out from what was read.
TEST_F(FilesPosix, ReadAheadGoesOnAsEachHeadIsGivenUp) {
  std::vector<std::string> paths;
  for (int i = 0; i < 300; ++i)
    paths.push_back(dir_.Write("f" + std::to_string(i) + ".c", "int v" + std::to_string(i) + ";\n"));
  PlatformReadAhead(paths, nullptr);
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(ReadWhileRewritten(paths[i]), "int v" + std::to_string(i) + ";\n") << "file " << i;
    PlatformReadAheadPop();
  }
}

// A whole file read on any thread, through the case-insensitive view, never
// a FIFO, never the file to avoid under whatever spelling names it, into a
// block it may grow.
TEST_F(FilesPosix, WholeFileReadForAnotherThread) {
  std::string a = dir_.Write("a.c", "int a;\n");
  std::string big = dir_.Write("big.c", std::string(100000, 'x'));
  dir_.Write("Mixed.c", "int m;\n");
  std::string fifo = dir_.path + "f.c";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(symlink(a.c_str(), (dir_.path + "link.c").c_str()), 0);

  FileId tags;
  ASSERT_TRUE(PlatformOutputFileId((dir_.path + "link.c").c_str(), tags));
  FileId other;
  ASSERT_TRUE(PlatformOutputFileId((dir_.path + "./a.c").c_str(), other));
  EXPECT_TRUE(other.device == tags.device && other.file == tags.file);
  EXPECT_FALSE(PlatformOutputFileId((dir_.path + "none.c").c_str(), other));

  char* buffer = nullptr;
  size_t capacity = 0, size = 0;
  std::string opened;
  FileId id{};
  ASSERT_TRUE(PlatformReadWholeFile(a.c_str(), nullptr, buffer, capacity, size, opened, id));
  EXPECT_EQ(std::string(buffer, size), "int a;\n");
  // The identity of the file read: the link's, since both name one file.
  EXPECT_TRUE(id.device == tags.device && id.file == tags.file);
  EXPECT_GT(capacity, size);
  ASSERT_TRUE(PlatformReadWholeFile(big.c_str(), &tags, buffer, capacity, size, opened, id));
  EXPECT_EQ(std::string(buffer, size), std::string(100000, 'x'));
  EXPECT_GT(capacity, size);
  EXPECT_FALSE(id.device == tags.device && id.file == tags.file);
  EXPECT_FALSE(PlatformReadWholeFile(a.c_str(), &tags, buffer, capacity, size, opened, id));
  EXPECT_FALSE(PlatformReadWholeFile((dir_.path + "./a.c").c_str(), &tags, buffer, capacity, size, opened, id));
  EXPECT_FALSE(PlatformReadWholeFile(fifo.c_str(), nullptr, buffer, capacity, size, opened, id));
  ASSERT_TRUE(PlatformReadWholeFile((dir_.path + "mixed.c").c_str(), nullptr, buffer, capacity, size, opened, id));
  EXPECT_EQ(std::string(buffer, size), "int m;\n");
  EXPECT_EQ(opened, dir_.path + "Mixed.c");  // as the view found it on disk
  EXPECT_FALSE(PlatformReadWholeFile((dir_.path + "none.c").c_str(), nullptr, buffer, capacity, size, opened, id));
  std::free(buffer);
}

// The tags file is never read ahead: it is opened when its turn comes.
TEST_F(FilesPosix, ReadAheadNeverReadsTheFileToAvoid) {
  std::string t = dir_.Write("t.c", "int old;\n");
  std::string a = dir_.Write("a.c", "int a;\n");
  FileId tags;
  ASSERT_TRUE(PlatformOutputFileId(t.c_str(), tags));
  PlatformReadAhead({a, t}, &tags);
  EXPECT_EQ(ReadThrough(a), "int a;\n");
  PlatformReadAheadPop();
  // Time for the reading thread to reach t.c, were it to read it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  dir_.Write("t.c", "int new;\n");
  EXPECT_EQ(ReadThrough(t), "int new;\n");
  PlatformReadAheadPop();
}

TEST(HostTraits, WhatIsASwitch) {
  struct Case {
    const char* argument;
    bool isSwitch;
  };
  const Case cases[] = {
      {"/s", true},          {"/P", true},          {"/sub", true},
      {"/flist.rsp", true},  {"/", true},           {"-s", true},
      {"-f/abs/list", true}, {"-", true},           {"/home/me/src/*.c", false},
      {"/s/", false},        {"//", false},         {"main.c", false},
      {"src/*.c", false},    {"", false},           {"\\s", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(HostIsSwitch(c.argument), c.isSwitch);
  }
}

TEST(HostTraits, WhatEndsInASeparator) {
  struct Case {
    std::string text;
    bool ends;
  };
  const Case cases[] = {
      {"/", true},
      {"/home/me/", true},
      {"c:\\work\\", true},
      {"/home/me", false},
      {"", false},
      {"\\", true},
      {"/dir/\x95\x5C", false},         // a kanji ending in 0x5C
      {"/dir/\x95\x5C\\", true},
      {"/dir/\x95\x95\x5C", true},      // 0x95 0x95 is the kanji; the 0x5C stands alone
      {"/dir/\xB1\\", true},            // a half-width kana is one byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HostEndsInSeparator(c.text.data(), c.text.size()), c.ends);
  }
}

}  // namespace
