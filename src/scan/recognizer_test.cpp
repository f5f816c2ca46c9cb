#include "scan/recognizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "config/settings.h"
#include "platform/console_fake.h"
#include "platform/platform.h"
#include "scan/input.h"
#include "scan/scan_test_support.h"

namespace {

// Which settings a case changes from the defaults.
enum Variant { kDefaults, kNoInnerStruct, kExternOn, kNoFunction, kNoGlobal, kNoLabel, kFewTypeWords };

void Apply(Variant v) {
  switch (v) {
    case kNoInnerStruct: WritableSettings.InnerStruct = 0; break;
    case kExternOn: WritableSettings.Extern = 1; break;
    case kNoFunction: WritableSettings.Function = 0; break;
    case kNoGlobal: WritableSettings.Global = 0; break;
    case kNoLabel: WritableSettings.Label = 0; break;
    default: break;
  }
}

struct RecognizerCase {
  const char* name;
  std::string source;
  std::string tags;  // "name:line", blank-separated
  Variant variant = kDefaults;
};

void RunCases(const std::vector<RecognizerCase>& cases) {
  for (unsigned threads : kScanThreads) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    for (const RecognizerCase& c : cases) {
      SCOPED_TRACE(c.name);
      ScanRun run(threads);
      if (c.variant == kFewTypeWords) {
        ListAdd(TypeNames, "int");
        ListAdd(TypeNames, "void");
      } else {
        AddCommonTypeWords();
      }
      Apply(c.variant);
      EXPECT_EQ(run.Scan(c.source), c.tags);
      EXPECT_EQ(PendingChar(), 0);
    }
  }
}

}  // namespace

TEST(ScanSource, Declarators) {
  RunCases({
      {"prototypes", "int g(int a, char *b);\nextern int g(void);\n", ""},
      {"parenthesis outlives the comma", "int f(void), g;", ""},
      {"function pointer", "int (*handler)(int);", ""},
      {"extern off", "extern int e;", ""},
      {"extern on", "extern int e;", "e:1", kExternOn},
      {"global off", "int a;\nstruct s { int m; } v;\n", "m:2", kNoGlobal},
      {"comment after the name spans lines", "int v /* a\nb */ ;", "v:2"},
      {"long name is cut", "int " + std::string(200, 'n') + ";", std::string(127, 'n') + ":1"},
      {"NUL ends only a declaration", std::string("int y\n\0;\nint z;\n", 16), "z:3"},
      {"NUL at statement start ends the scan", std::string("\0int x;\n", 8), ""},
      {"0xFF in a declaration ends only it", "int y\n\xFF;\nint z;\n", "z:3"},
  });
}

TEST(ScanSource, FunctionsAndBodies) {
  RunCases({
      {"one line", "static int f(void) { return 0; }", "f:1"},
      {"name on its own line", "static int\nf(void)\n{\n}\n", "f:2"},
      {"function off", "int f(void) { }\nint g;\n", "g:2", kNoFunction},
      {"locals are not tagged", "struct node *make(void) { int i; return 0; }\nint count;\n",
       "make:1 count:2"},
      {"word after the parameters", "void f(void) NOTHROW {\n}\n", "NOTHROW:1"},
      {"macro word after the parameters", "#define NOTHROW\nvoid f(void) NOTHROW {\n}\n", "NOTHROW:1 f:2"},
      {"literals hold braces", "void f(void) {\nreturn \"}\";\nc = '{';\n}\nint g;\n", "f:1 g:5"},
      {"typedef in a body adds no type word", "void f(void) { typedef int I; I k; }\nI;\n", "f:1 I:2"},
      {"closing brace first", "}\nint x;\n", ""},
  });
}

TEST(ScanSource, StructuresAndTypedefs) {
  RunCases({
      {"tag, member, declarator", "struct s { int m; } v;", "s:1 m:1 v:1"},
      {"members off", "struct s { int m; } v;", "s:1 v:1", kNoInnerStruct},
      {"nothing at the final semicolon", "struct s { int m; };", "s:1 m:1"},
      {"nested structure", "struct a { struct b { int x; } y; int z; };", "a:1 b:1 x:1 y:1 z:1"},
      {"union", "union u { int i; char c; };", "u:1 i:1 c:1"},
      {"typedef of a structure", "typedef struct { int x; } T;\nT y;\n", "x:1 T:1 y:2"},
      {"typedef name is a type word", "typedef unsigned char BYTE;\nBYTE;\n", "BYTE:1"},
      {"typedef of a function pointer", "typedef int (*fp_t)(void);\nfp_t;\n", "fp_t:2"},
      {"typedef name is a type word with Global off", "typedef int T;\nstruct s { int m T; };\n", "m:2",
       kNoGlobal},
      {"extern structure", "extern struct s { int m; } v;", "s:1 m:1"},
      {"extern structure, extern on", "extern struct s { int m; } v;", "s:1 m:1 v:1", kExternOn},
      {"declared tag", "struct s;", "s:1"},
      {"bit-fields", "struct b { unsigned a : 3; unsigned c : 4; };", "b:1"},
      {"bit-field after a comma reads as a label", "struct g { int a : 3, b : 4; };", "g:1 b:1"},
      {"function returning a structure", "struct s f(void) { int i; }\nint k;\n", "f:1 k:2"},
  });
}

TEST(ScanSource, Labels) {
  RunCases({
      {"goto label", "void f(void)\n{\nagain:\ngoto again;\n}\n", "f:1 again:3"},
      {"case and default as type words", "void f(void) {\ncase 1:\ndefault:\n}\n", "f:1"},
      {"case and default as names", "void f(void) {\ncase 1:\ndefault:\n}\n", "f:1 case:2 default:3",
       kFewTypeWords},
      {"label off", "void f(void) {\nagain:\n}\n", "f:1", kNoLabel},
      {"two words before the colon", "void f(void) {\na ? b : c;\n}\n", "f:1"},
  });
}

// The initializer after "=" is passed over with its brackets balanced, up
// to a "," or ";" outside them or a closer it did not open. Where the tags
// differed before balancing, the old ones are in the comment.
TEST(ScanSource, InitializersAreBalanced) {
  RunCases({
      // was a b b: the skip stopped at the comma inside the braces
      {"braces with a comma", "int a, b[3] = {1,2};", "a:1 b:1"},
      {"call with a comma", "int x = f(a, b);", "x:1"},  // was x b
      // was m m, and the last "}" ended the scan
      {"nested braces", "int m[2][2] = {{1,2},{3,4}};\nint after;\n", "m:1 after:2"},
      {"three dimensions, then a declarator", "int t[2][2][2] = {{{1,2},{3,4}},{{5,6},{7,8}}}, u;\n",
       "t:1 u:1"},
      // was tab once per comma outside the strings
      {"table of structures, strings with commas and braces",
       "struct item tab[] = {\n{\"a, b\", '}'},\n{\"{\", ','},\n};\nint after;\n", "tab:1 after:5"},
      {"call with commas, then a declarator", "static char *msg = fmt(\"a, b\", 1), *next;\n",
       "msg:1 next:1"},  // was msg msg next
      // was v b b w w x
      {"designated initializers",
       "struct s v = { .a = 1, .b = { [0] = 2, [1] = 3 } };\nint w[4] = { [0 ... 2] = 1, [3] = 2 }, x;\n",
       "v:1 w:2 x:2"},
      {"a statement without its \";\" ends before the \"}\"", "void f(void) {\nx = y\n}\nint g;\n",
       "f:1 g:4"},
  });
}

// A "{" that begins a statement opens a block, closed by its "}".
TEST(ScanSource, BlocksAtStatementStart) {
  RunCases({
      // was f only: the block's "}" made the depth negative
      {"block inside a function", "void f(void) {\nint a;\n{ int b; }\n}\nint g;\n", "f:1 g:5"},
      {"block inside a block", "void f(void) {\nif (x) {\n{ y(); }\n}\n}\nint g;\n", "f:1 g:6"},
      {"block at file scope", "{ int a; }\nint b;\n", "b:2"},  // was a
      // The block after a structure is no structure body: x is no member.
      {"block at file scope after a structure", "struct s { int m; };\n{ int x; }\nint y;\n",
       "s:1 m:1 y:3"},
      // The name is still not tagged; was a:4 and the end of the scan.
      {"old-style definition, then a global", "int f(a)\nint a;\n{\nreturn a;\n}\nint after;\n",
       "after:6"},
      {"unmatched brace after a block still ends the scan", "{ }\n}\nint x;\n", ""},
  });
}

// A "}" inside a declaration ends it as ";" would, then closes the body.
// Before, it was passed over and the body stayed open: nothing after an
// enumeration or such a statement was tagged but labels and macros.
TEST(ScanSource, ClosingBraceEndsADeclaration) {
  RunCases({
      {"enumeration, function, global", "enum e { A, B, C };\nvoid f(void) { }\nint after;\n",
       "f:2 after:3"},
      {"enumeration, global", "enum color { RED, GREEN };\nint n;\n", "n:2"},
      // Only a structure or union body resumes its declaration: the name
      // after an enumeration's body starts a declaration of its own, so it
      // is tagged and becomes no type word (the second "name;" is tagged).
      {"typedef of an enumeration", "typedef enum { A, B } name;\nname;\nint after;\n",
       "name:1 name:2 after:3"},
      {"macro call without \";\" before \"}\"", "void f(void) {\nDO(x)\n}\nint g;\n", "f:1 g:4"},
      {"last member without \";\"", "struct s { int m } v;\n", "s:1 m:1 v:1"},  // was s v
      {"typedef name still a type word", "typedef struct { int a } T;\nT y;\n", "a:1 T:1 y:2"},
      {"nested bodies closed from declarations", "struct a { struct b { int x } y } z;\n",
       "a:1 b:1 x:1 y:1 z:1"},
      // The declarator is decided, then the depth goes negative. Was y:2.
      {"no open brace: the declarator, then the end of the scan", "int x }\nint y;\n", "x:1"},
  });
}

TEST(ScanSource, Limits) {
  std::string manyBodies;
  std::string manyBlocks;
  for (int i = 0; i < 65536; ++i) {
    manyBodies += "a {\n";
    manyBlocks += "{\n";
  }
  RunCases({
      {"lines past 65,535 keep their true numbers",
       "int first;\n" + std::string(69998, '\n') + "int big;\n", "first:1 big:70000"},
      // The depth must not wrap.
      {"65,536 open bodies stay open", manyBodies + "int z;\n", ""},
      {"65,536 blocks closed again", manyBlocks + std::string(65536, '}') + "\nint z;\n", "z:65538"},
  });
}

// Each file (name, text) is written, main.c scanned as the one target.
struct FileRunCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;
  std::string tags;     // "file:name:line", blank-separated
  std::string console;  // a line the console must show; the temporary directory in front
};

const char kAsmMessage[] = " asm\x95\xB6\x82\xCD\x8F\x88\x97\x9D\x82\xC5\x82\xAB\x82\xC8\x82\xA2!!\n";

TEST(ScanSource, NestedScans) {
  const FileRunCase cases[] = {
      // "asm" followed by a newline leaves that newline pushed back: it
      // must not be read in the including file.
      {"asm ends the included file's scan only",
       {{"in.h", "int a;\nasm\nint b;\n"}, {"main.c", "#include \"in.h\"\nint after;\n"}},
       "in.h:a:1 main.c:after:2",
       "in.h(2)" + std::string(kAsmMessage)},
      {"_asm at statement start", {{"main.c", "int a;\n_asm { mov ax, 1 }\nint b;\n"}}, "main.c:a:1",
       "main.c(2)" + std::string(kAsmMessage)},
      // A nested scan has a state of its own: an include inside a
      // structure body is scanned at file scope, its unmatched brace ends
      // only its own scan, and the body goes on after it.
      {"included file has its own state",
       {{"in.h", "int x;\n}\nint y;\n"}, {"main.c", "struct s {\n#include \"in.h\"\nint m;\n} v;\n"}},
       "main.c:s:1 in.h:x:1 main.c:m:3 main.c:v:4",
       ""},
  };
  for (unsigned threads : kScanThreads)
  for (const FileRunCase& c : cases) {
    SCOPED_TRACE(std::to_string(threads) + " threads: " + c.name);
    ScanRun run(threads);
    AddCommonTypeWords();
    for (const auto& file : c.files) run.Write(file.first, file.second);
    EXPECT_EQ(run.Run({"main.c"}, true), c.tags);
    if (!c.console.empty()) {
      std::string expected = "Error : " + run.dir.path + c.console;
      EXPECT_NE(FakeConsoleOutput().find(expected), std::string::npos) << FakeConsoleOutput();
    }
  }
}

TEST(ScanSource, EscapeStopsTheInnermostFile) {
  ScanRun run;
  AddCommonTypeWords();
  run.Write("in.h", "int a;\nint b;\n");
  run.Write("main.c", "#include \"in.h\"\nint after;\n");
  // One answer per statement start: main.c before "#", in.h before "int a",
  // before the newline, then held before "int b" and released on the next call.
  FakeKeyboardSetEscapeAnswers({0, 0, 0, 1, 1, 0});
  FakeKeyboardSetKeys({'x', 0x1B});
  EXPECT_EQ(run.Run({"main.c"}, true), "in.h:a:1 main.c:after:2");
  std::string interrupted = run.dir.path + "in.h \x92\x86\x92" "f\n";
  const std::string& out = FakeConsoleOutput();
  size_t at = out.find(interrupted);
  EXPECT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.find(interrupted, at + 1), std::string::npos) << "printed twice";
  EXPECT_EQ(FakeKeyboardDrainCount(), 1);
  EXPECT_EQ(KeyboardPollKey(), 0);  // the waiting keys were dropped
}

// Random bytes and every prefix of a real source: each scan ends, and every
// tag line ends in CR LF (checked by ScanRun).
TEST(ScanSource, EndsOnAnyInput) {
  const std::string alphabet[] = {"int ", "struct ", "typedef ", "x", "y1", "#", "define ", "include ", "\"",
                                  "'", "<", ">", "(", ")", "[", "]", "{", "}", "=", ",", ";", ":", "/",
                                  "*", "\\", "\n", " ", "\0", "\xFF", "\x81", "\x1A", "\r", "asm"};
  std::mt19937 rng(12345);
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    ScanRun run;
    AddCommonTypeWords();
    WritableSettings.CommentBCPL = round % 2;
    WritableSettings.CommentNest = (round / 2) % 2;
    std::string include = run.dir.MakeDir("inc/");
    WritableSettings.IncludeDir = include.c_str();
    std::string source;
    size_t size = rng() % 3000;
    while (source.size() < size) {
      if (rng() % 4 == 0) {
        source += static_cast<char>(rng() % 256);
      } else {
        const std::string& piece = alphabet[rng() % (sizeof alphabet / sizeof alphabet[0])];
        source += piece.empty() ? std::string(1, '\0') : piece;
      }
    }
    run.Scan(source);
  }

  const std::string real =
      "#include \"in.h\"\n#define MAX(a, b) ((a) > (b) ? (a) : (b))\n"
      "typedef struct node { int v; struct node *next; } NODE;\n"
      "static char *names[] = { \"a}\", 'b', \"\\\"\" };\n"
      "/* block /* nested */ */ int counter = 0; // line\n"
      "int f(int a, char *b) {\nagain:\n  if (a) goto again;\n  return '{';\n}\n";
  for (size_t length = 0; length <= real.size(); ++length) {
    SCOPED_TRACE(length);
    ScanRun run;
    AddCommonTypeWords();
    run.Write("in.h", real.substr(0, length));
    run.Scan(real.substr(0, length));
  }
}
