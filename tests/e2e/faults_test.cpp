// Faults met through the real program: files that are not regular files,
// link loops, files the run may not read, the limit on open files, a full
// disk, memory running out, and inputs far larger than usual. Each run is a
// child process in a fresh directory, killed by a watchdog if it hangs.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "order_stress.h"
#include "program_run.h"
#include "temp_tree.h"

namespace {

namespace fs = std::filesystem;

// ---- A console whose reader has gone ------------------------------------

// zemrak /s *.c | head -c1: the console is progress, the tags file is the
// work. Once the pipe's reader has gone, the console is dropped and the run
// ends as it would have: every tag written, status 0, no SIGPIPE. The
// console lines of this tree are far more than a pipe holds, so the run is
// still writing to it when its reader goes.
TEST(Faults, ConsolePipeWhoseReaderHasGone) {
  Sandbox box;
  const std::string longName(60, 'n');
  for (int i = 0; i < 1500; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%04d", i);
    box.Write("src/" + longName + name + ".c",
              "int f" + std::string(name) + "(void) { return 0; }\nint g" + name + ";\n");
  }
  RunResult reference = RunProgram(box, {"/s", "*.c"});
  ASSERT_EQ(reference.status, 0) << Describe(reference);
  const std::string tags = box.Tags();
  ASSERT_EQ(TagLines(tags).size(), 3000u);
  ASSERT_GT(reference.out.size(), 2u * 65536u);  // a pipe holds 64 KiB

  for (bool readsOneByte : {false, true}) {
    SCOPED_TRACE(readsOneByte ? "the reader takes one byte and goes" : "the reader is gone before the run");
    fs::remove(box.run / "tags");
    int ends[2];
    ASSERT_EQ(0, pipe2(ends, O_CLOEXEC));
    std::thread reader;
    if (readsOneByte) {
      reader = std::thread([fd = ends[0]] {
        char byte;
        (void)!read(fd, &byte, 1);
        close(fd);
      });
    } else {
      close(ends[0]);
    }
    RunOptions options;
    options.stdoutFd = ends[1];
    RunResult r = RunProgram(box, {"/s", "*.c"}, options);
    close(ends[1]);
    if (reader.joinable()) reader.join();
    EXPECT_TRUE(r.exited) << "ended by a signal";
    EXPECT_EQ(r.status, 0) << Describe(r);
    const std::string written = box.Tags();
    EXPECT_TRUE(written == tags) << written.size() << " bytes of tags, " << tags.size() << " expected";
    EXPECT_EQ(r.err, "");
  }
}

// ---- Files that are not regular files ---------------------------------------

// Binds a socket to path and keeps it until the object goes; nothing ever
// connects.
struct BoundSocket {
  int fd = -1;
  explicit BoundSocket(const fs::path& path) {
    fd = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::string text = path.string();
    if (fd < 0 || text.size() >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    if (bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      fd = -1;
    }
  }
  ~BoundSocket() {
    if (fd >= 0) close(fd);
  }
};

// A FIFO without a writer blocks a plain open for ever, and a device can
// be read for ever; neither may be opened, whether a spec lists it or an
// include names it.
TEST(Faults, FifoDeviceAndSocketAreNeverOpened) {
  Sandbox box;
  box.Write("a.c",
            "#include \"pipe.h\"\n#include \"null.h\"\n#include \"sock.h\"\nint after;\n");
  for (const char* name : {"fifo.c", "pipe.h"}) ASSERT_EQ(0, mkfifo((box.run / name).c_str(), 0644));
  fs::create_symlink("/dev/null", box.run / "x.c");
  fs::create_symlink("/dev/null", box.run / "null.h");
  BoundSocket sourceSocket(box.run / "s.c");
  BoundSocket includeSocket(box.run / "sock.h");
  ASSERT_GE(sourceSocket.fd, 0);
  ASSERT_GE(includeSocket.fd, 0);

  RunResult all = RunProgram(box, {"*.c"});
  EXPECT_EQ(0, all.status) << Describe(all);
  EXPECT_EQ("a.c(4):after\r\n", box.Tags());
  for (const char* name : {"fifo.c", "x.c", "s.c", "pipe.h", "null.h", "sock.h"})
    EXPECT_EQ(std::string::npos, all.out.find(name)) << name << " was opened:\n" << all.out;

  // Named one by one, none of them is a file to scan.
  fs::remove(box.run / "tags");
  RunResult named = RunProgram(box, {"fifo.c", "x.c", "s.c"});
  EXPECT_EQ(255, named.status) << Describe(named);
  EXPECT_EQ(0u, named.out.rfind("Error : ", 0)) << Describe(named);
  EXPECT_FALSE(box.HasTags());
}

// ---- Link loops -------------------------------------------------------------

TEST(Faults, LinkLoopsDoNotTrapTheSubdirectorySearch) {
  Sandbox box;
  box.Write("a.c", "int a;\n");
  box.Write("sub/b.c", "int b;\n");
  fs::create_directory_symlink("..", box.run / "sub" / "up");
  fs::create_directory_symlink(".", box.run / "here");
  fs::create_symlink("self.c", box.run / "self.c");  // a link to itself

  RunResult r = RunProgram(box, {"/s", "*.c"});
  EXPECT_EQ(0, r.status) << Describe(r);
  // Each real file once: the subdirectory's first, as the search finds it.
  EXPECT_EQ("b.c(1):b\r\na.c(1):a\r\n", box.Tags());
}

// ---- Files the run may not read ---------------------------------------------

// True when an unprivileged user may run the program where it was built
// (a clone under a private home directory is out of reach).
bool NobodyCanRunProgram() {
  ChildSetup setup;
  setup.unprivileged = true;
  setup.body = [] { _exit(access(ZEMRAK_PROGRAM, X_OK) == 0 ? 0 : 1); };
  ChildEnd end = RunChild(setup, 20);
  return end.exited && end.status == 0;
}

// As root every file is readable, so the run then takes an unprivileged
// user's rights.
TEST(Faults, UnreadableFileAndDirectoryArePassedOver) {
  Sandbox box;
  box.Write("a.c", "#include \"secret.h\"\nint a;\n");
  box.Write("secret.h", "int s;\n");
  box.Write("secret.c", "int t;\n");
  box.Write("locked/inner.c", "int i;\n");
  for (const char* name : {"secret.h", "secret.c", "locked"})
    fs::permissions(box.run / name, fs::perms::none);
  bool root = geteuid() == 0;
  if (root && !NobodyCanRunProgram()) GTEST_SKIP() << "an unprivileged user cannot run " << ZEMRAK_PROGRAM;
  if (root) {
    fs::permissions(box.root.path, fs::perms::all);
    fs::permissions(box.run, fs::perms::all);
  } else if (access((box.run / "secret.c").c_str(), R_OK) == 0) {
    GTEST_SKIP() << "the files stay readable to this user";
  }

  RunOptions options;
  options.unprivileged = root;
  RunResult r = RunProgram(box, {"/s", "*.c"}, options);
  EXPECT_EQ(0, r.status) << Describe(r);
  EXPECT_EQ("a.c(2):a\r\n", box.Tags()) << Describe(r);
  EXPECT_EQ(std::string::npos, r.out.find("secret")) << r.out;
  EXPECT_EQ(std::string::npos, r.out.find("inner")) << r.out;
}

// ---- The limit on open files ------------------------------------------------

TEST(Faults, IncludeChainMeetsTheOpenFileLimit) {
  struct Case {
    const char* what;
    int chain;
    rlim_t openFiles;
    bool followedWhole;
  };
  struct rlimit inherited;
  getrlimit(RLIMIT_NOFILE, &inherited);
  const Case cases[] = {
      {"2,000 files, 1,024 open at most", 2000, 1024, false},
      {"100 files, ulimit -n 16", 100, 16, false},
      {"2,000 files, enough handles", 2000, 2200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.openFiles > inherited.rlim_max) continue;  // not to be had on this machine
    // Valgrind keeps the limit of its own: only a run with the inherited
    // one can be made, when that is enough.
    if (UnderValgrind() && (!c.followedWhole || inherited.rlim_cur < c.openFiles)) continue;
    Sandbox box;
    WriteChain(box, c.chain);
    RunOptions options;
    options.openFiles = UnderValgrind() ? 0 : c.openFiles;
    options.watchdogSeconds = 60;
    RunResult r = RunProgram(box, {"f0.c"}, options);
    ASSERT_TRUE(r.exited) << Describe(r);
    EXPECT_EQ(0, r.status) << Describe(r);
    int depth = FollowedDepth(TagLines(box.Tags()));
    ASSERT_GT(depth, 0) << "the tags are not a followed chain:\n" << box.Tags().substr(0, 2000);
    if (c.followedWhole) {
      EXPECT_EQ(c.chain, depth);
    } else {
      EXPECT_LT(depth, c.chain);
      EXPECT_LT(static_cast<rlim_t>(depth), c.openFiles);
    }
  }
}

// ---- A full disk ------------------------------------------------------------

TEST(Faults, TagsFileOnAFullDeviceIsReportedOnce) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  struct Case {
    const char* what;
    int tags;
  };
  // A few lines fail when the file is closed; many fail while the run goes on.
  const Case cases[] = {{"one tag", 1}, {"30,000 tags", 30000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    box.Write("zemrak.ini", "[ZEMRAK]\nOutputFileName=/dev/full\n");
    std::string source;
    for (int i = 0; i < c.tags; ++i) source += "int v" + std::to_string(i) + ";\n";
    box.Write("a.c", source);
    RunResult r = RunProgram(box, {"a.c"});
    EXPECT_EQ(1, r.status) << Describe(r);
    const std::string message = "Error : /dev/full Not Written!\n";
    size_t at = r.out.find(message);
    ASSERT_NE(std::string::npos, at) << Describe(r);
    EXPECT_EQ(std::string::npos, r.out.find(message, at + 1)) << "reported twice:\n" << r.out;
  }
}

// ---- Memory running out -----------------------------------------------------

// Every #define name is kept for the run; a million long ones do not fit in
// 64 MB of address space. The run must say so, end with status 1 and keep
// the tags it wrote, every line whole.
TEST(Faults, MemoryExhaustionKeepsTheTagsWritten) {
  if (UnderValgrind()) GTEST_SKIP() << "valgrind cannot start under a small RLIMIT_AS";
  const rlim_t limit = 64u << 20;
  RunOptions options;
  options.addressSpace = limit;
  options.watchdogSeconds = 60;

  // The same limit lets the program start and finish a small run.
  Sandbox small;
  small.Write("a.c", "int a;\n");
  RunResult start = RunProgram(small, {"a.c"}, options);
  if (start.err.find("Sanitizer") != std::string::npos)
    GTEST_SKIP() << "a sanitized program cannot start under a small RLIMIT_AS";
  ASSERT_EQ(0, start.status) << "the limit is too small for the program to start\n" << Describe(start);

  Sandbox box;
  const int count = 1000000;
  std::string source;
  char line[96];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "#define A_MACRO_NAME_LONG_ENOUGH_TO_COST_MEMORY_%07d %d\n", i, i);
    source += line;
  }
  box.Write("big.c", source);
  source.clear();
  source.shrink_to_fit();

  RunResult r = RunProgram(box, {"big.c"}, options);
  EXPECT_EQ(1, r.status) << Describe(r);
  const std::string message = "Error : Not Enough Memory!\n";
  ASSERT_GE(r.out.size(), message.size()) << Describe(r);
  EXPECT_EQ(message, r.out.substr(r.out.size() - message.size())) << Describe(r);
  EXPECT_NE(std::string::npos, r.out.find("big.c\n")) << "the scan never began:\n" << Describe(r);

  ASSERT_TRUE(box.HasTags()) << "the tags written so far are lost";
  std::vector<std::string> lines = TagLines(box.Tags());
  ASSERT_FALSE(lines.empty());
  EXPECT_LT(lines.size(), static_cast<size_t>(count));
  for (size_t i = 0; i < lines.size(); ++i) {
    std::snprintf(line, sizeof line, "big.c(%zu):A_MACRO_NAME_LONG_ENOUGH_TO_COST_MEMORY_%07zu", i + 1, i);
    ASSERT_EQ(line, lines[i]) << "line " << i + 1;
  }
}

// ---- Large inputs -----------------------------------------------------------

TEST(Faults, LineNumbersPast65535) {
  Sandbox box;
  std::string source = "int a;\n";
  for (int line = 2; line <= 70000; ++line) {
    switch (line) {
      case 65535: source += "int b;\n"; break;
      case 65536: source += "int c;\n"; break;
      case 65537: source += "int d;\n"; break;
      case 70000: source += "int e;\n"; break;
      default: source += "\n"; break;
    }
  }
  box.Write("long.c", source);
  RunResult r = RunProgram(box, {"long.c"});
  EXPECT_EQ(0, r.status) << Describe(r);
  EXPECT_EQ("long.c(1):a\r\nlong.c(65535):b\r\nlong.c(65536):c\r\nlong.c(65537):d\r\nlong.c(70000):e\r\n",
            box.Tags());
}

TEST(Faults, TenMegabyteLine) {
  Sandbox box;
  // One line of declarations, no line end at all.
  std::string source;
  int count = 0;
  while (source.size() < (10u << 20)) source += "int v" + std::to_string(count++) + "; ";
  box.Write("wide.c", source);
  // One word of 10 MB: a token holds at most 127 characters of it.
  box.Write("word.c", "int " + std::string(10u << 20, 'x') + ";\nint after;\n");

  RunResult r = RunProgram(box, {"wide.c", "word.c"}, RunOptions{0, 0, false, 60});
  EXPECT_EQ(0, r.status) << Describe(r);
  std::vector<std::string> lines = TagLines(box.Tags());
  ASSERT_EQ(static_cast<size_t>(count) + 2, lines.size());
  EXPECT_EQ("wide.c(1):v0", lines.front());
  EXPECT_EQ("wide.c(1):v" + std::to_string(count - 1), lines[count - 1]);
  const std::string& word = lines[count];
  const std::string prefix = "word.c(1):";
  ASSERT_EQ(0u, word.rfind(prefix, 0)) << word.substr(0, 200);
  std::string name = word.substr(prefix.size());
  EXPECT_FALSE(name.empty());
  EXPECT_LE(name.size(), 127u);
  EXPECT_EQ(std::string(name.size(), 'x'), name);
  EXPECT_EQ("word.c(2):after", lines.back());
}

TEST(Faults, MillionDefines) {
  Sandbox box;
  const int count = 1000000;
  std::string source;
  char line[48];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "#define D%07d %d\n", i, i);
    source += line;
  }
  // A macro name is a type word from then on: this declares nothing new.
  source += "D0000007 x;\nint D0999999;\n";
  box.Write("defs.c", source);
  box.Write("keyword.lst", "int\n");
  RunResult r = RunProgram(box, {"defs.c"}, RunOptions{0, 0, false, 120});
  EXPECT_EQ(0, r.status) << Describe(r);
  std::vector<std::string> lines = TagLines(box.Tags());
  ASSERT_EQ(static_cast<size_t>(count) + 1, lines.size());
  EXPECT_EQ("defs.c(1):D0000000", lines[0]);
  EXPECT_EQ("defs.c(1000000):D0999999", lines[count - 1]);
  EXPECT_EQ("defs.c(1000001):x", lines[count]);
}

// ---- The order of a parallel run --------------------------------------------
// Every parallel run of a tree made to stress the order (order_stress.h)
// gives the serial run's bytes.

TEST(ParallelRun, StressTreesGiveTheSerialBytes) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Sandbox box;
    for (const auto& [path, text] : OrderStressTree(seed)) box.Write(path, text);
    // Listed first and slow to scan, so that the workers run ahead of it.
    box.Write("a/first.c", "void f(void) {\n" + std::string(20000, ' ') + OrderStressBody(20000) + "}\n");
    if (seed % 3 == 0) box.Write("zemrak.ini", "[ZEMRAK]\nCommentBCPL=on\nExtern=on\n");
    RunOptions serial;
    serial.threads = 1;
    RunResult expected = RunProgram(box, {"/s", "*.c", "*.h"}, serial);
    const std::string expectedTags = box.Tags();
    ASSERT_EQ(0, expected.status) << Describe(expected);
    ASSERT_FALSE(expectedTags.empty());
    for (int threads : {2, 3, 8}) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      fs::remove(box.run / "tags");
      RunOptions options;
      options.threads = threads;
      RunResult r = RunProgram(box, {"/s", "*.c", "*.h"}, options);
      EXPECT_EQ(expected.status, r.status);
      EXPECT_TRUE(expected.out == r.out) << "console differs:\n" << Describe(r);
      EXPECT_TRUE(expectedTags == box.Tags()) << "tags differ";
    }
  }
}

// ---- A machine short of something: every thread count gives the serial run ----

// The run of args at 1, 2 and 8 threads (and the default) must end alike:
// status, console and tags file.
void ExpectEveryThreadCountAlike(const Sandbox& box, const std::vector<std::string>& args, RunOptions options,
                                 const std::string& tagsPath = "") {
  auto tags = [&] { return tagsPath.empty() ? box.Tags() : box.root.Read(tagsPath); };
  options.threads = 1;
  RunResult serial = RunProgram(box, args, options);
  const std::string serialTags = tags();
  ASSERT_TRUE(serial.exited) << Describe(serial);
  for (int threads : {2, 8, 0}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    fs::remove(box.run / "tags");
    options.threads = threads;
    RunResult r = RunProgram(box, args, options);
    ASSERT_TRUE(r.exited) << Describe(r);
    EXPECT_EQ(serial.status, r.status);
    EXPECT_TRUE(serial.out == r.out) << "console differs:\n" << Describe(r) << "\nserial:\n" << Describe(serial);
    EXPECT_TRUE(serialTags == tags()) << "tags differ";
  }
}

// Lines of 19 bytes, for which the writer asks 28 bytes of room: after 3,448
// of them its 64 KiB hold 24 bytes less than full, so the serial writer
// writes the buffer out before the 3,449th line, where a replay that asked
// only for the line's own length would write it out one line later. On
// /dev/full that write fails, and its message must stand after the same
// file's line.
TEST(ParallelRun, ReplayedTagsAreFlushedWhereTheSerialWriterFlushes) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Sandbox box;
  char name[32], text[32];
  for (int i = 0; i < 3600; ++i) {
    std::snprintf(name, sizeof name, "a%04d.c", i);
    std::snprintf(text, sizeof text, "int v%05d;\n", i);
    box.Write(name, text);
  }
  box.Write("zemrak.ini", "[ZEMRAK]\nOutputFileName=/dev/full\n");
  ExpectEveryThreadCountAlike(box, {"*.c"}, {});
}

// Chains of includes that use up the open files: workers that hold handles
// of their own must neither take one the serial run had (a header not
// followed, a directory not listed) nor leave one it did not have (a file
// replayed from memory holds a handle as the open file would).
TEST(ParallelRun, OpenFileLimitGivesTheSerialBytes) {
  if (UnderValgrind()) GTEST_SKIP() << "valgrind keeps a limit of its own";
  Sandbox box;
  for (int d = 0; d < 12; ++d) {
    for (int f = 0; f < 12; ++f) {
      std::string base = "d" + std::to_string(d) + "/f" + std::to_string(f);
      box.Write(base + ".c", "#include \"f" + std::to_string(f) + "_1.h\"\nint v;\n" + std::string(3000, ' '));
      for (int k = 1; k <= 12; ++k) {
        std::string next = k < 12 ? "#include \"f" + std::to_string(f) + "_" + std::to_string(k + 1) + ".h\"\n" : "";
        box.Write(base + "_" + std::to_string(k) + ".h", next + "int h" + std::to_string(k) + ";\n");
      }
    }
  }
  for (rlim_t openFiles : {12, 16, 24}) {
    SCOPED_TRACE("open files " + std::to_string(openFiles));
    RunOptions options;
    options.openFiles = openFiles;
    ExpectEveryThreadCountAlike(box, {"/s", "*.c"}, options);
  }
}

// Address space the serial run finishes in: workers that run out of it give
// back what they hold (no exception escapes them, no record is freed
// twice), and when the run itself runs short they stop and it goes on
// serially.
TEST(ParallelRun, AddressSpaceLimitGivesTheSerialBytes) {
  if (UnderValgrind()) GTEST_SKIP() << "valgrind cannot start under a small RLIMIT_AS";
  Sandbox box;
  for (int d = 0; d < 20; ++d) {
    box.Write("d" + std::to_string(d) + "/h.h", "typedef int T" + std::to_string(d) + ";\n");
    for (int f = 0; f < 100; ++f) {
      std::string text = "#include \"h.h\"\n";
      for (int k = 0; k < 60; ++k) {
        std::string n = std::to_string(d) + "_" + std::to_string(f) + "_" + std::to_string(k);
        text += "#define M" + n + " 1\nint v" + n + ";\n";
      }
      box.Write("d" + std::to_string(d) + "/f" + std::to_string(f) + ".c", text);
    }
  }
  for (rlim_t mib : {30, 150}) {
    SCOPED_TRACE(std::to_string(mib) + " MiB");
    RunOptions options;
    options.addressSpace = mib << 20;
    options.watchdogSeconds = 60;
    RunResult start = RunProgram(box, {"d0/h.h"}, options);
    if (start.err.find("Sanitizer") != std::string::npos)
      GTEST_SKIP() << "a sanitized program cannot start under a small RLIMIT_AS";
    ExpectEveryThreadCountAlike(box, {"/s", "*.c"}, options);
  }
}

}  // namespace
