// Runs on a machine that works against them: the tags file as part of the
// run (a later target, an include, a name a target or an include resolves
// to), a tags file that fills up, few file handles, little address space, a
// small stack under a deep include chain. Each case runs at one thread, at
// two and at the default, and every run must end as the one-thread run
// does: the same exit status, the same console bytes, the same tags bytes.

#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "program_run.h"
#include "sanitized.h"
#include "temp_tree.h"

namespace {

namespace fs = std::filesystem;

constexpr rlim_t kMiB = rlim_t{1} << 20;

struct Case {
  std::string name;
  // Writes the tree into the sandbox, once for all the runs of the case.
  std::function<void(const Sandbox&)> write;
  std::vector<std::string> args;
  RunOptions limits;  // threads and the watchdog are the runner's
  // The tags file, relative to the run directory; "" when the run cannot
  // leave one to compare.
  std::string tagsFile = "tags";
  // Made again before every run (a tags file that is also a target).
  std::function<void(const Sandbox&)> reset;
  // What the one-thread run must have done, besides ending by itself.
  std::function<void(const RunResult&, const std::string& tags)> expect;
  bool fullTmpfs = false;    // a 64 KiB tmpfs mounted at full/ for the run
  bool bigAddressSpace = false;  // needs the address space no sanitizer leaves
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::string Declarations(const std::string& prefix, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "int " + prefix + std::to_string(i) + ";\n";
  return text;
}

// 4,000 tags of about 33 bytes: the 64 KiB buffer of the tags file is
// written out twice while a.c is scanned.
const std::string kManyTags = Declarations("variable_number_", 4000);

// Tag lines that a scan takes as macros: a tags file read in the run makes
// type words of the names written out by then, and a later declaration of
// the same names is tagged only past the last point the file was written
// out. No tag comes of them, so the tags file does not feed itself.
const char kTagsAsMacros[] = "Define=off\nOutputFormat=#define [data]\n";

// The names of kManyTags that are tagged once more in text after the tags
// file was read: those not yet written out when it was.
size_t RedeclaredTags(const std::string& tags) {
  size_t count = 0;
  for (size_t at = tags.find("#define variable_number_"); at != std::string::npos;
       at = tags.find("#define variable_number_", at + 1))
    ++count;
  return count > 4000 ? count - 4000 : 0;
}

const char kNotWritten[] = " Not Written!\n";

void ExpectNotWrittenOnce(const RunResult& r, const std::string& tagsName) {
  EXPECT_EQ(1, r.status) << Describe(r);
  const std::string message = "Error : " + tagsName + kNotWritten;
  size_t at = r.out.find(message);
  ASSERT_NE(std::string::npos, at) << Describe(r);
  EXPECT_EQ(std::string::npos, r.out.find(message, at + 1)) << "reported twice:\n" << r.out;
}

void ExpectFinished(const RunResult& r, const std::string&) { EXPECT_EQ(0, r.status) << Describe(r); }

// The tags file, read as a source (shown ending in shown) in the middle of
// the run that writes it, held some of the tags written before it and not
// all of them; lastDefine is the tag of the source's last line.
void ExpectTagsFileReadMidway(const RunResult& r, const std::string& tags, const std::string& shown,
                              const std::string& lastDefine) {
  ExpectFinished(r, tags);
  EXPECT_NE(std::string::npos, r.out.find(shown + "\n")) << "the tags file was not read:\n" << r.out;
  EXPECT_NE(std::string::npos, tags.find("#define " + lastDefine + "\r\n"));
  size_t again = RedeclaredTags(tags);
  EXPECT_GT(again, 0u) << "every tag was written out before the tags file was read";
  EXPECT_LT(again, 4000u) << "no tag was written out before the tags file was read";
}

// Five files of 10,000 tags each: the tags file fills in the middle of the
// run, at a console line a run with threads must match.
void WriteFiveBigFiles(const Sandbox& box) {
  for (char c = 'a'; c <= 'e'; ++c) box.Write(std::string(1, c) + ".c", Declarations(std::string(1, c) + "_", 10000));
}

// 1,000 sources in ten directories, each including one of twenty headers
// that nest four deep: at a small limit on open files the innermost ones are
// not followed.
void WriteTreeWithNestedHeaders(const Sandbox& box) {
  for (int h = 0; h < 20; ++h) {
    for (int level = 0; level < 4; ++level) {
      std::string name = "h" + std::to_string(h) + "_" + std::to_string(level);
      std::string text = "int " + name + "_before;\n";
      if (level < 3) text += "#include \"h" + std::to_string(h) + "_" + std::to_string(level + 1) + ".h\"\n";
      text += "int " + name + "_after;\n";
      box.Write("inc/" + name + ".h", text);
    }
  }
  for (int i = 0; i < 1000; ++i) {
    std::string name = "s" + std::to_string(i);
    box.Write("d" + std::to_string(i / 100) + "/" + name + ".c",
              "int " + name + "_a;\n#include \"../inc/h" + std::to_string(i % 20) + "_0.h\"\nint " + name +
                  "_b(void) { return 0; }\n");
  }
}

// 2,000 files of about 2 KiB, with type words and macros.
void WriteTwoThousandFiles(const Sandbox& box) {
  for (int i = 0; i < 2000; ++i) {
    std::string n = std::to_string(i);
    std::string text = "#define M" + n + " 1\ntypedef struct s" + n + " { int a; long b; } t" + n + ";\n";
    for (int k = 0; k < 20; ++k) {
      std::string f = "f" + n + "_" + std::to_string(k);
      text += "t" + n + " " + f + "(t" + n + " x) { int y = x.a + M" + n + "; return x; }\n";
    }
    box.Write("d" + std::to_string(i / 100) + "/f" + n + ".c", text);
  }
}

// One file of 150 MiB: function bodies of 1 MiB each, a tag a function.
void WriteOneHugeFile(const Sandbox& box) {
  std::string body;
  while (body.size() < (1u << 20)) body += "  x = y + 12345; z[x] = f(y);\n";
  std::FILE* out = std::fopen((box.run / "huge.c").c_str(), "wb");
  ASSERT_NE(nullptr, out);
  for (int i = 0; i < 150; ++i) {
    std::string head = "int function_" + std::to_string(i) + "(void) {\n";
    std::fwrite(head.data(), 1, head.size(), out);
    std::fwrite(body.data(), 1, body.size(), out);
    std::fwrite("}\n", 1, 2, out);
  }
  ASSERT_EQ(0, std::fclose(out));
}

// A tree of 1,000 files with nested headers at a limit on open files.
Case TreeWithOpenFiles(rlim_t files) {
  Case tree;
  tree.name = "TreeWithNestedHeadersWithOpenFiles" + std::to_string(files);
  tree.write = WriteTreeWithNestedHeaders;
  tree.args = {"/s", "*.c"};
  tree.limits.openFiles = files;
  tree.expect = [](const RunResult& r, const std::string& tags) {
    ExpectFinished(r, tags);
    EXPECT_NE(std::string::npos, tags.find("s999_b\r\n")) << "the run did not reach the last file";
  };
  return tree;
}

// 2,000 files in little address space.
Case FilesInAddressSpace(rlim_t mib) {
  Case files;
  files.name = "TwoThousandFilesIn" + std::to_string(mib) + "MiB";
  files.write = WriteTwoThousandFiles;
  files.args = {"/s", "*.c"};
  files.limits.addressSpace = mib * kMiB;
  files.limits.watchdogSeconds = 60;
  files.bigAddressSpace = true;
  files.expect = [](const RunResult& r, const std::string& tags) {
    ExpectFinished(r, tags);
    EXPECT_NE(std::string::npos, tags.find("f1999.c(22):f1999_19\r\n"));
  };
  return files;
}

// One file of 150 MiB in little address space.
Case HugeFileInAddressSpace(rlim_t mib) {
  Case huge;
  huge.name = "OneFileOf150MiBIn" + std::to_string(mib) + "MiB";
  huge.write = WriteOneHugeFile;
  huge.args = {"huge.c"};
  huge.limits.addressSpace = mib * kMiB;
  huge.limits.watchdogSeconds = 120;
  huge.bigAddressSpace = true;
  huge.expect = [](const RunResult& r, const std::string& tags) {
    ExpectFinished(r, tags);
    std::vector<std::string> lines = TagLines(tags);
    ASSERT_EQ(150u, lines.size());
    EXPECT_EQ(0u, lines.back().rfind("huge.c(", 0));
    EXPECT_NE(std::string::npos, lines.back().find("):function_149"));
  };
  return huge;
}

// An include chain of 40 files at a limit on open files.
Case ChainWithOpenFiles(rlim_t files) {
  Case chain;
  chain.name = "IncludeChainWithOpenFiles" + std::to_string(files);
  chain.write = [](const Sandbox& box) { WriteChain(box, 40); };
  chain.args = {"f0.c"};
  chain.limits.openFiles = files;
  chain.expect = [files](const RunResult& r, const std::string& tags) {
    ExpectFinished(r, tags);
    int depth = FollowedDepth(TagLines(tags));
    EXPECT_GT(depth, 0) << tags.substr(0, 2000);
    EXPECT_LT(depth, static_cast<int>(files));
  };
  return chain;
}

// Cases that the parallel run once failed: the tags file the run makes or
// takes a name the case-insensitive view resolves; few open files; little
// address space.
void AddCasesOnceFailedWithThreads(std::vector<Case>& cases) {
  // The target listed as b.c is the file b.C until the run makes its tags
  // file b.c, which the target then opens.
  {
    Case c;
    c.name = "TargetResolvesToTheTagsFileTheRunMakes";
    c.write = [](const Sandbox& box) {
      box.Write("zemrak.ini", "[ZEMRAK]\nOutputFileName=b.c\n");
      box.Write("a.c", kManyTags);
      box.Write("b.C", "int upper_case_file;\n");
      box.Write("m.c", "int m;\n");
    };
    c.args = {"*.c"};
    c.tagsFile = "b.c";
    c.expect = ExpectFinished;
    cases.push_back(c);
  }
  // The tags file Inc, made at a.c's first tag, shadows the directory inc/
  // through which a.c and z.c include their headers as Inc/...
  {
    Case c;
    c.name = "TagsFileShadowsADirectoryOfAnInclude";
    c.write = [](const Sandbox& box) {
      box.Write("zemrak.ini", "[ZEMRAK]\nOutputFileName=Inc\n");
      box.Write("inc/defs.h", "int in_defs;\n");
      box.Write("inc/other.h", "int in_other;\n");
      box.Write("a.c", "int a;\n#include \"Inc/defs.h\"\nint a_after;\n");
      box.Write("z.c", "#include \"Inc/other.h\"\nint z;\n");
    };
    c.args = {"*.c"};
    c.tagsFile = "Inc";
    c.expect = ExpectFinished;
    cases.push_back(c);
  }
  // Not every run fails: the engine holds or needs handles other than the
  // one-thread run's, at other moments.
  for (rlim_t files = 12; files <= 24; ++files) {
    Case chain = ChainWithOpenFiles(files);
    cases.push_back(chain);
  }
  for (rlim_t files = 12; files <= 24; ++files) {
    Case tree = TreeWithOpenFiles(files);
    cases.push_back(tree);
  }
  for (rlim_t mib : {30, 150}) {
    Case files = FilesInAddressSpace(mib);
    cases.push_back(files);
  }
  for (rlim_t mib : {150, 300}) {
    Case huge = HugeFileInAddressSpace(mib);
    cases.push_back(huge);
  }
}

std::vector<Case> MakeCases() {
  std::vector<Case> cases;

  // The tags file z.c is a target held after a.c (the targets are held
  // first, then last to second), whose tags it holds at its turn as far as
  // they were written out; m.c follows it.
  {
    Case c;
    c.name = "TagsFileIsALaterTarget";
    c.write = [](const Sandbox& box) {
      box.Write("zemrak.ini", std::string("[ZEMRAK]\nOutputFileName=z.c\n") + kTagsAsMacros);
      box.Write("a.c", kManyTags);
      box.Write("m.c", kManyTags + "int after_the_tags_file;\n");
    };
    c.reset = [](const Sandbox& box) { box.Write("z.c", "int stale;\n"); };
    c.args = {"*.c"};
    c.tagsFile = "z.c";
    c.expect = [](const RunResult& r, const std::string& tags) {
      ExpectTagsFileReadMidway(r, tags, "/z.c", "after_the_tags_file");
    };
    cases.push_back(c);
  }
  // a.c includes the tags file it is writing, past the first 64 KiB.
  {
    Case c;
    c.name = "TagsFileIsAnIncludeOfTheFileWritingIt";
    c.write = [](const Sandbox& box) {
      box.Write("zemrak.ini", std::string("[ZEMRAK]\n") + kTagsAsMacros);
      box.Write("a.c", kManyTags + "#include \"tags\"\n" + kManyTags + "int after_include;\n");
      box.Write("b.c", "int b;\n");
    };
    c.args = {"a.c", "b.c"};
    c.expect = [](const RunResult& r, const std::string& tags) {
      ExpectTagsFileReadMidway(r, tags, "/tags", "after_include");
    };
    cases.push_back(c);
  }
  {
    Case c;
    c.name = "TagsFileOnDevFull";
    c.write = [](const Sandbox& box) {
      box.Write("zemrak.ini", "[ZEMRAK]\nOutputFileName=/dev/full\n");
      WriteFiveBigFiles(box);
    };
    c.args = {"*.c"};
    c.tagsFile = "";
    c.expect = [](const RunResult& r, const std::string&) { ExpectNotWrittenOnce(r, "/dev/full"); };
    cases.push_back(c);
  }
  {
    Case c;
    c.name = "TagsFileOnAFullFileSystem";
    c.write = [](const Sandbox& box) {
      box.Write("zemrak.ini", "[ZEMRAK]\nOutputFileName=full/tags\n");
      WriteFiveBigFiles(box);
    };
    c.args = {"*.c"};
    c.tagsFile = "full/tags";
    c.fullTmpfs = true;
    c.expect = [](const RunResult& r, const std::string&) { ExpectNotWrittenOnce(r, "full/tags"); };
    cases.push_back(c);
  }
  cases.push_back(FilesInAddressSpace(300));
  cases.push_back(HugeFileInAddressSpace(30));
  // An include chain of 10,000 files under a stack of 8 MiB, every file of
  // it open at once.
  {
    Case c;
    c.name = "TenThousandDeepIncludeChainOn8MiBStack";
    c.write = [](const Sandbox& box) { WriteChain(box, 10000); };
    c.args = {"f0.c"};
    c.limits.stack = 8 * kMiB;
    c.limits.openFiles = 10100;
    c.limits.watchdogSeconds = 120;
    c.expect = [](const RunResult& r, const std::string& tags) {
      ExpectFinished(r, tags);
      EXPECT_EQ(10000, FollowedDepth(TagLines(tags)));
    };
    cases.push_back(c);
  }
  AddCasesOnceFailedWithThreads(cases);
  return cases;
}

// Mounts a tmpfs of 64 KiB at path while the object lives.
struct FullTmpfs {
  std::string path;
  bool mounted = false;
  explicit FullTmpfs(const fs::path& at) : path(at.string()) {
    fs::create_directories(at);
    mounted = mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~FullTmpfs() {
    if (mounted) umount2(path.c_str(), MNT_DETACH);
  }
};

// Where two texts part: the first line that differs in each, with its
// number, and the sizes.
std::string FirstDifference(const std::string& expected, const std::string& seen) {
  size_t at = 0, line = 1;
  while (at < expected.size() && at < seen.size() && expected[at] == seen[at]) {
    if (expected[at] == '\n') ++line;
    ++at;
  }
  size_t start = expected.rfind('\n', at == 0 ? 0 : at - 1);
  start = start == std::string::npos || at == 0 ? 0 : start + 1;
  auto lineAt = [start](const std::string& text) {
    if (start >= text.size()) return std::string("(the end)");
    size_t end = text.find('\n', start);
    return "'" + text.substr(start, end == std::string::npos ? std::string::npos : end - start) + "'";
  };
  return std::to_string(expected.size()) + " bytes from one thread, " + std::to_string(seen.size()) +
         " here; line " + std::to_string(line) + ": " + lineAt(expected) + " from one thread, " + lineAt(seen) +
         " here";
}

class HostileMachine : public testing::TestWithParam<Case> {};

TEST_P(HostileMachine, EveryThreadCountEndsAsOneThreadDoes) {
  const Case& c = GetParam();
#ifdef ZEMRAK_TEST_SANITIZED
  if (c.bigAddressSpace) GTEST_SKIP() << "a sanitizer reserves more address space than the limit";
#endif
  if (UnderValgrind() && (c.bigAddressSpace || c.limits.openFiles != 0 || c.limits.stack != 0))
    GTEST_SKIP() << "valgrind keeps limits of its own";
  struct rlimit files;
  getrlimit(RLIMIT_NOFILE, &files);
  if (c.limits.openFiles > files.rlim_max && geteuid() != 0)
    GTEST_SKIP() << c.limits.openFiles << " open files cannot be had here (at most " << files.rlim_max << ")";

  Sandbox box;
  c.write(box);
  std::unique_ptr<FullTmpfs> full;
  if (c.fullTmpfs) {
    full = std::make_unique<FullTmpfs>(box.run / "full");
    if (!full->mounted) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
  }

  RunResult first;
  std::string firstTags;
  for (int threads : {1, 2, 0}) {
    SCOPED_TRACE(threads == 0 ? std::string("the default number of threads") : std::to_string(threads) + " threads");
    if (!c.tagsFile.empty()) fs::remove(box.run / c.tagsFile);
    if (c.reset) c.reset(box);
    RunOptions options = c.limits;
    options.threads = threads;
    RunResult r = RunProgram(box, c.args, options);
    std::string tags = c.tagsFile.empty() ? "" : box.root.Read("run/" + c.tagsFile);
    ASSERT_TRUE(r.finished);
    ASSERT_TRUE(r.exited) << Describe(r);
    if (r.status == 126) GTEST_SKIP() << "the limits cannot be set here";
    if (threads == 1) {
      c.expect(r, tags);
      first = r;
      firstTags = tags;
      continue;
    }
    EXPECT_EQ(first.status, r.status) << Describe(r);
    EXPECT_TRUE(first.out == r.out) << "the console differs: " << FirstDifference(first.out, r.out);
    EXPECT_TRUE(firstTags == tags) << "the tags differ: " << FirstDifference(firstTags, tags);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileMachine, testing::ValuesIn(MakeCases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

constexpr rlim_t kKiB = 1024;

// A run of args in box at a limit on address space, its tags in tags.
RunResult RunInAddressSpace(const Sandbox& box, const std::vector<std::string>& args, rlim_t limit, int threads,
                            std::string& tags) {
  fs::remove(box.run / "tags");
  RunOptions options;
  options.addressSpace = limit;
  options.threads = threads;
  options.watchdogSeconds = 60;
  RunResult r = RunProgram(box, args, options);
  tags = box.HasTags() ? box.Tags() : "";
  return r;
}

// The least address space, to 16 KiB, in which one thread finishes the run
// of args, found by halving between 4 MiB and most; 0 when limits cannot be
// set here.
rlim_t OneThreadEdge(const Sandbox& box, const std::vector<std::string>& args, rlim_t most) {
  std::string tags;
  rlim_t fails = 4 * kMiB, finishes = most;
  RunResult r = RunInAddressSpace(box, args, finishes, 1, tags);
  if (r.exited && r.status == 126) return 0;
  EXPECT_EQ(0, r.status) << Describe(r);
  EXPECT_NE(0, RunInAddressSpace(box, args, fails, 1, tags).status);
  while (finishes - fails > 16 * kKiB) {
    rlim_t mid = (fails + finishes) / 2 / kKiB * kKiB;
    (RunInAddressSpace(box, args, mid, 1, tags).status == 0 ? finishes : fails) = mid;
  }
  return finishes;
}

// Runs args in box at limit with one thread, then with each of threads:
// every run must finish, with the one-thread run's console and tags.
void ExpectThreadsFinishAsOneThreadDoes(const Sandbox& box, const std::vector<std::string>& args, rlim_t limit,
                                        std::initializer_list<int> threads) {
  SCOPED_TRACE("at " + std::to_string(limit / kKiB) + " KiB");
  std::string firstTags, tags;
  RunResult first = RunInAddressSpace(box, args, limit, 1, firstTags);
  ASSERT_TRUE(first.exited) << Describe(first);
  ASSERT_EQ(0, first.status) << Describe(first);
  for (int count : threads) {
    SCOPED_TRACE(std::to_string(count) + " threads");
    RunResult r = RunInAddressSpace(box, args, limit, count, tags);
    ASSERT_TRUE(r.exited) << Describe(r);
    EXPECT_EQ(first.status, r.status) << Describe(r);
    EXPECT_TRUE(first.out == r.out) << "the console differs: " << FirstDifference(first.out, r.out);
    EXPECT_TRUE(firstTags == tags) << "the tags differ: " << FirstDifference(firstTags, tags);
  }
}

// Why a limit on address space cannot be tested here, or nullptr.
const char* NoAddressSpaceLimitHere() {
#ifdef ZEMRAK_TEST_SANITIZED
  return "a sanitizer reserves more address space than the limit";
#else
  return UnderValgrind() ? "valgrind keeps limits of its own" : nullptr;
#endif
}

// At the least address space in which one thread finishes, a run with
// threads that runs short gives back what only it holds and goes on
// serially: it must finish there too. The runs are made a little above the
// edge, since the one-thread edge itself moves by up to about 150 KiB from
// run to run (the layout of the address space is random) and a run gone
// serial still holds a little more of its heap than the serial run (what
// it freed below blocks still in use: about 70 KiB here on a quiet
// machine; on a loaded one, where the workers got further, a heap of 1.4
// MiB was seen at the first file, and the names then go on in blocks
// smaller than the serial run's 8 MiB). Threads that kept what they held
// needed about 830 KiB more.
TEST(HostileMachineEdge, ThreadsFinishAtTheOneThreadEdgeOfAddressSpace) {
  if (const char* why = NoAddressSpaceLimitHere()) GTEST_SKIP() << why;
  Sandbox box;
  WriteTwoThousandFiles(box);
  const std::vector<std::string> args = {"/s", "*.c"};
  const rlim_t edge = OneThreadEdge(box, args, 64 * kMiB);
  if (edge == 0) GTEST_SKIP() << "the limits cannot be set here";
  SCOPED_TRACE("one thread finishes from " + std::to_string(edge / kKiB) + " KiB");
  ExpectThreadsFinishAsOneThreadDoes(box, args, edge + 384 * kKiB, {2, 8});
}

// Far above the edge, threads could take address space early that the
// serial run needs late, and keep it when they have ended: here the lists
// of 600,000 macros of the last three headers. Each of these limits ended
// some runs of eight threads with "Not Enough Memory!" (one in three at
// 100 MiB above, all three at 250 MiB) while the allocator gave each thread
// address space of its own: eight threads run three times at each.
TEST(HostileMachineEdge, ThreadsFinishFarAboveTheOneThreadEdgeOfAddressSpace) {
  if (const char* why = NoAddressSpaceLimitHere()) GTEST_SKIP() << why;
  Sandbox box;
  WriteTwoThousandFiles(box);
  for (int h = 0; h < 3; ++h) {
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "#define REG_" + std::to_string(h) + "_" + std::to_string(i) + "_MASK 0x1\n";
    box.Write("zz/regs" + std::to_string(h) + ".h", text);
  }
  const std::vector<std::string> args = {"/s", "*.c", "*.h"};
  const rlim_t edge = OneThreadEdge(box, args, 256 * kMiB);
  if (edge == 0) GTEST_SKIP() << "the limits cannot be set here";
  SCOPED_TRACE("one thread finishes from " + std::to_string(edge / kKiB) + " KiB");
  for (rlim_t above : {100, 250, 300}) ExpectThreadsFinishAsOneThreadDoes(box, args, edge + above * kMiB, {8, 8, 8});
}

}  // namespace
