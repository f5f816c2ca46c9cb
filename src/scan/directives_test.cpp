#include "scan/directives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "platform/files_recording.h"
#include "platform/platform.h"
#include "scan/input.h"
#include "scan/scan_test_support.h"

namespace {

// Every path the run asked to open for reading, in order, relative to the
// run's directory where it lies inside it.
std::vector<std::string> OpenAttempts(const ScanRun& run) {
  std::vector<std::string> paths;
  for (std::string path : RecordedPaths(FileCall::kOpenRead)) {
    if (path.compare(0, run.dir.path.size(), run.dir.path) == 0) path.erase(0, run.dir.path.size());
    paths.push_back(path);
  }
  return paths;
}

using Paths = std::vector<std::string>;

}  // namespace

TEST(HandleDirective, DefinesAndDirectiveLines) {
  const struct {
    const char* name;
    std::string source;
    const char* tags;
    bool defineOn;
  } cases[] = {
      {"macro tagged and a type word", "\n\n\n\n#define X 1\nint X;\nint Y;\n", "X:5 Y:7", true},
      {"define off still makes a type word", "#define X 1\nint X;\nint Y;\n", "Y:3", false},
      {"blank after the number sign", "# define Y\n", "Y:1", true},
      {"function-like macro", "#define MAX(a, b) ((a) > (b) ? (a) : (b))\n", "MAX:1", true},
      {"continuation line", "#define LONG_MACRO \\\n  (1 + 2)\nint z;\n", "LONG_MACRO:1 z:3", true},
      {"continuation ended by an empty line", "#define A \\\n\nint z;\n", "A:1 z:3", true},
      {"continuation before CR LF", "#define A \\\r\n  1\r\nint z;\r\n", "A:1 z:3", true},
      {"lone number sign", "#\nint x;\n", "x:2", true},
      {"define without a name", "#define\nint x;\n", "x:2", true},
      // Only an identifier names a macro; the rest of such a line is passed over.
      {"define of a number or a bracket", "#define 16 x\n#define (y) z\nint w;\n", "w:3", true},
      {"other directive passed over", "#pragma pack(1) int no;\nint x;\n", "x:2", true},
      {"conditionals are not evaluated",
       "#ifdef A\nint f(int a) {\n#else\nint f(int a, int b) {\n#endif\nreturn 0;\n}\nint g;\n", "f:2", true},
      // The "#endif" lies inside the initializer passed over.
      {"directive inside a declaration", "int a\n#ifdef X\n= 1\n#endif\n;\n", "a:1", true},
      {"comment after a directive name", "#endif /* a\nb */ int k;\nint m;\n", "m:3", true},
      {"comment after a macro name", "#define B /* x\n y */ 2\nint w;\n", "B:2 w:3", true},
      // 0x95 0x5C is one character: its second byte continues nothing.
      {"Shift-JIS before the newline", "#define S \x95\\\nint t;\n", "S:1 t:2", true},
      {"backslash before a Shift-JIS pair", "#define S \\\x95\\\nint t;\n", "S:1 t:2", true},
      {"Shift-JIS pair after other text", "#define S 1 \x95\\\nint t;\n", "S:1 t:2", true},
      // UTF-8 "\xE3\x83\x88": its last byte is a lead byte, but a newline closes
      // no double-byte character, so the line ends there.
      {"UTF-8 before the newline", "#define LABEL \xE3\x83\x88\nint t;\n", "LABEL:1 t:2", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (unsigned threads : kThreadCounts) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      ScanRun run;
      AddCommonTypeWords();
      WritableSettings.Define = c.defineOn ? 1 : 0;
      EXPECT_EQ(run.Scan(c.source, threads), c.tags);
    }
  }
}

// The result tells the scan whether the input ended in the directive, and
// the next token shows how much of the text was passed over.
TEST(HandleDirective, ResultAndWhatIsPassedOver) {
  const struct {
    const char* name;
    std::string text;  // what follows the "#"
    int result;
    const char* next;
  } cases[] = {
      {"rest of the line", "pragma a b\nnext", 0, "next"},
      {"newline for a name ends the directive", "\nnext", 0, "next"},
      {"end inside a quoted name", "include \"abc", 1, ""},
      {"end inside an angle name", "include <abc\ndef", 1, ""},
      {"end after include", "include", 1, ""},
      {"word operand passes over its line", "include NAME \"x\"\nnext", 0, "next"},
      {"other operand passes over its line", "include (x)\nnext", 0, "next"},
      {"no operand: the next line is kept", "include\nnext", 0, "next"},
      {"unclosed name runs over lines", "include \"a\nb\" rest\nnext", 0, "next"},
      {"else", "else /* a\nb */ x\nnext", 2, "next"},
      {"elif", "elif A\nnext", 2, "next"},
      {"endif", "endif\nnext", 0, "next"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScanRun run;
    std::string path = run.Write("src.c", c.text);
    SourceFrame frame{};
    ASSERT_TRUE(InputOpen(frame, path.c_str()));
    frame.name = path.c_str();
    CurrentFrame() = &frame;
    char token[kTokenSize];
    EXPECT_EQ(HandleDirective(token), c.result);
    NextToken(token);
    EXPECT_STREQ(token, c.next);
    InputClose(frame);
    CurrentFrame() = nullptr;
    PendingChar() = 0;
  }
}

// A directive line ends where C ends it: a block comment is passed over
// whole, a literal ends at its quote or with the line, and "//" (with line
// comments on) makes the rest of the line plain text. Before, every
// character but a backslash was passed over alike.
TEST(HandleDirective, LinesEndWhereCEndsThem) {
  const struct {
    const char* name;
    std::string source;
    const char* tags;
    bool lineComments;
  } cases[] = {
      {"comment spanning lines after a define", "#define A 1 /* old:\nint old; */\nint z;\n", "A:1 z:3", false},
      {"comment spanning lines after other text", "#pragma x /* a\nb */ int k;\nint m;\n", "m:3", false},
      {"comment, then a continuation", "#define A /* c */ \\\nint no;\nint y;\n", "A:1 y:3", false},
      {"comment opener inside a string", "#define MSG \"/* x\"\nint y;\n", "MSG:1 y:2", false},
      {"comment opener inside a character literal", "#define C '/*'\nint y;\n", "C:1 y:2", false},
      {"apostrophe in #error", "#error don't\nint y;\n", "y:2", false},
      {"double quote inside a character literal", "#define Q '\"' /* x\n*/\nint y;\n", "Q:1 y:3", false},
      {"unclosed string ends with its line", "#define S \"abc\nint y;\n", "S:1 y:2", false},
      {"backslash and newline inside a string continue it", "#define S \"a\\\nint no;\"\nint y;\n", "S:1 y:3",
       false},
      // 0x95 0x5C is one character: the quote after it closes the string,
      // so the comment after it is passed over whole.
      {"Shift-JIS pair in a string", "#define S \"\x95\\\" /* c\nint no; */\nint y;\n", "S:1 y:3", false},
      {"line comment hides a comment opener", "#define A 1 // see /* here\nint y; */\nint z;\n", "A:1 y:2 z:3",
       true},
      {"without line comments the opener counts", "#define A 1 // see /* here\nint y; */\nint z;\n", "A:1 z:3",
       false},
      {"line comment hides a quote", "#define A 1 // don't\nint y;\n", "A:1 y:2", true},
      {"line comment continued by a backslash", "#define A 1 // x \\\nint no;\nint y;\n", "A:1 y:3", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (unsigned threads : kThreadCounts) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      ScanRun run;
      AddCommonTypeWords();
      WritableSettings.CommentBCPL = c.lineComments ? 1 : 0;
      EXPECT_EQ(run.Scan(c.source, threads), c.tags);
    }
  }
}

// What follows an "#else" line in a declaration, up to its "#endif": the
// next token shows where the skip ended.
TEST(SkipConditionalBranch, EndsAfterItsEndif) {
  const struct {
    const char* name;
    std::string text;
    const char* next;
  } cases[] = {
      {"the closing endif", "int a;\n#endif\nnext", "next"},
      {"nested conditionals", "#if A\n#endif\n#ifdef B\n# ifndef C\n#  endif\n#endif\n#endif\nnext", "next"},
      {"else and elif of its own level close nothing", "#elif X\n#else\n#endif\nnext", "next"},
      {"comments and literals are not read", "/*\n\"\n'\n#endif\nnext", "next"},
      {"blanks before and after the number sign", "  \t#  endif\nnext", "next"},
      {"a longer word is no endif", "#endifx\n#ifdefined\n#endif\nnext", "next"},
      {"a number sign later in the line", "x #if\n#endif\nnext", "next"},
      {"the endif line passed over as a directive line", "#endif /* a\nb */ c\nnext", "next"},
      {"a continued line is two lines", "#define X \\\n#endif\nnext", "next"},
      {"end of input", "#if\n#endif\n", ""},
      {"end of input right after endif", "#endif", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScanRun run;
    std::string path = run.Write("src.c", c.text);
    SourceFrame frame{};
    ASSERT_TRUE(InputOpen(frame, path.c_str()));
    frame.name = path.c_str();
    CurrentFrame() = &frame;
    SkipConditionalBranch();
    char token[kTokenSize];
    NextToken(token);
    EXPECT_STREQ(token, c.next);
    InputClose(frame);
    CurrentFrame() = nullptr;
    PendingChar() = 0;
  }
}

TEST(HandleDirective, IncludesFollowedInPlace) {
  ScanRun run;
  AddCommonTypeWords();
  run.Write("sub/b.h", "int b;\n#include \"c.h\"\n");
  run.Write("sub/c.h", "int c;\n");
  run.Write("c.h", "int wrong;\n");
  run.Write("main.c", "int a;\n#include \"sub/b.h\" /* note */\nint d;\n");
  // Quoted includes are looked for in the directory of the including file.
  EXPECT_EQ(run.Run({"main.c"}, true), "main.c:a:1 sub/b.h:b:1 sub/c.h:c:1 main.c:d:3");
}

TEST(HandleDirective, IncludeDirectory) {
  ScanRun run;
  AddCommonTypeWords();
  std::string includeDir = run.dir.MakeDir("inc/");
  WritableSettings.IncludeDir = includeDir.c_str();
  run.Write("inc/q.h", "int fromInc;\n");
  run.Write("inc/local.h", "int wrong;\n");
  run.Write("local.h", "int local;\n");
  run.Write("inc/std.h", "int stdInc;\n");
  run.Write("std.h", "int wrong2;\n");
  run.Write("main.c",
            "#include \"q.h\"\n"       // not beside main.c: IncludeDir
            "#include \"local.h\"\n"   // beside main.c: the search stops there
            "#include <std.h>\n"       // angle brackets: only IncludeDir
            "#include \"q.h\"\n"       // done already
            "int end;\n");
  EXPECT_EQ(run.Run({"main.c"}, true), "inc/q.h:fromInc:1 local.h:local:1 inc/std.h:stdInc:1 main.c:end:5");
  // Beside the includer first, IncludeDir only for what is not there; the
  // done q.h is not looked for again.
  EXPECT_EQ(OpenAttempts(run), (Paths{"main.c", "q.h", "inc/q.h", "local.h", "inc/std.h"}));
}

TEST(HandleDirective, IncludeOffOpensNothing) {
  ScanRun run;
  AddCommonTypeWords();
  WritableSettings.Include = 0;
  run.Write("a.h", "int a;\n");
  run.Write("main.c", "#include \"a.h\"\nint b;\n");
  EXPECT_EQ(run.Run({"main.c"}, true), "main.c:b:2");
  EXPECT_EQ(OpenAttempts(run), (Paths{"main.c"}));
}

TEST(HandleDirective, TypeWordsCrossFiles) {
  ScanRun run;
  AddCommonTypeWords();
  run.Write("a.h", "typedef int T;\n#define M\n");
  // Without M a type word, f's body would be tagged as M; without T, "T;" a global.
  run.Write("main.c", "#include \"a.h\"\nvoid f(void) M {\n}\nT;\n");
  run.Write("later.c", "T;\nM;\nint z;\n");
  EXPECT_EQ(run.Run({"main.c", "later.c"}, true), "a.h:T:1 a.h:M:2 main.c:f:2 later.c:z:3");
}

TEST(HandleDirective, CyclesAndUnclosedNames) {
  ScanRun run;
  AddCommonTypeWords();
  run.Write("self.c", "int s;\n#include \"self.c\"\nint t;\n");
  // The unclosed name swallows "int x;"; the scan goes on after its quote.
  run.Write("open.c", "#include \"abc\nint x;\n\"\nint y;\n");
  // The input ends inside the name: that file's scan ends, its includer goes on.
  run.Write("end.h", "int e;\n#include \"abc");
  run.Write("outer.c", "#include \"end.h\"\nint after;\n");
  EXPECT_EQ(run.Run({"self.c", "open.c", "outer.c"}, true),
            "self.c:s:1 self.c:t:3 open.c:y:4 end.h:e:1 outer.c:after:2");
}

TEST(HandleDirective, OverlongNamesAndPathsOpenNothing) {
  ScanRun run;
  AddCommonTypeWords();
  // A file named by the first 127 characters of a longer include name must
  // not be opened in its place.
  std::string cut(127, 'n');
  run.Write(cut, "int cutName;\n");
  std::string longName = cut + std::string(73, 'n');
  // A composed path beyond the host's limit is not tried at all.
  std::string longDir(HostPathLimits().path, 'd');
  std::string includeDir = longDir + "/";
  WritableSettings.IncludeDir = includeDir.c_str();
  run.Write("main.c", "#include \"" + longName + "\" int skipped;\n#include <x.h>\nint after;\n");
  EXPECT_EQ(run.Run({"main.c"}, true), "main.c:after:3");
  EXPECT_EQ(ListContains(DoneFiles, (run.dir.path + cut).c_str()), 0);
  EXPECT_EQ(ListContains(DoneFiles, (includeDir + "x.h").c_str()), 0);
  EXPECT_EQ(OpenAttempts(run), (Paths{"main.c"}));
}

// Every level of an include chain holds its file open and its scan state;
// a thousand levels must neither exhaust the stack nor lose a tag.
TEST(HandleDirective, ThousandNestedIncludes) {
  ScanRun run;
  AddCommonTypeWords();
  const int depth = 1000;
  std::string expected;
  for (int i = 0; i < depth; ++i) {
    std::string next = i + 1 < depth ? "#include \"h" + std::to_string(i + 1) + ".h\"\n" : "\n";
    run.Write("h" + std::to_string(i) + ".h", "int v" + std::to_string(i) + ";\n" + next + "int w" +
                                                 std::to_string(i) + ";\n");
  }
  for (int i = 0; i < depth; ++i) expected += (i ? " v" : "v") + std::to_string(i) + ":1";
  for (int i = depth - 1; i >= 0; --i) expected += " w" + std::to_string(i) + ":3";
  EXPECT_EQ(run.Run({"h0.h"}), expected);
}
