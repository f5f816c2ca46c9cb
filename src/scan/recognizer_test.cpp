#include "scan/recognizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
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
    case kNoInnerStruct: Settings.InnerStruct = 0; break;
    case kExternOn: Settings.Extern = 1; break;
    case kNoFunction: Settings.Function = 0; break;
    case kNoGlobal: Settings.Global = 0; break;
    case kNoLabel: Settings.Label = 0; break;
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
  for (const RecognizerCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScanRun run;
    if (c.variant == kFewTypeWords) {
      ListAdd(TypeNames, "int");
      ListAdd(TypeNames, "void");
    } else {
      AddCommonTypeWords();
    }
    Apply(c.variant);
    EXPECT_EQ(run.Scan(c.source), c.tags);
    EXPECT_EQ(PendingChar, 0);
  }
}

}  // namespace

TEST(ScanSource, Declarators) {
  RunCases({
      {"initializer skip stops inside braces", "int a, b[3] = {1,2};", "a:1 b:1 b:1"},
      {"initializer with a call", "int x = f(a, b);", "x:1 b:1"},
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
      {"statement brace not counted", "void f(void) {\nint a;\n{ int b; }\n}\nint g;\n", "f:1"},
      {"old-style definition", "int f(a)\nint a;\n{\nreturn a;\n}\nint after;\n", "a:4"},
      {"closing brace first", "}\nint x;\n", ""},
      {"nested initializer braces", "int m[2][2] = {{1,2},{3,4}};\nint after;\n", "m:1 m:1"},
      {"enumeration body stays open", "enum color { RED, GREEN };\nint n;\n", ""},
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

// Lines past 65,535 keep their true numbers.
TEST(ScanSource, LinesBeyondSixteenBits) {
  ScanRun run;
  AddCommonTypeWords();
  std::string source = "int first;\n" + std::string(69998, '\n') + "int big;\n";
  EXPECT_EQ(run.Scan(source), "first:1 big:70000");
}

// Brace depth must not wrap: 65,536 open bodies stay open.
TEST(ScanSource, BraceDepthDoesNotWrap) {
  ScanRun run;
  AddCommonTypeWords();
  std::string source;
  for (int i = 0; i < 65536; ++i) source += "a {\n";
  source += "int z;\n";
  EXPECT_EQ(run.Scan(source), "");
}

TEST(ScanSource, AsmEndsTheFileScanOnly) {
  ScanRun run;
  AddCommonTypeWords();
  // "asm" followed by a newline leaves that newline pushed back: it must
  // not be read in the including file.
  run.Write("in.h", "int a;\nasm\nint b;\n");
  run.Write("main.c", "#include \"in.h\"\nint after;\n");
  EXPECT_EQ(run.Run({"main.c"}, true), "in.h:a:1 main.c:after:2");
  std::string expected = "Error : " + run.dir.path + "in.h(2) asm\x95\xB6\x82\xCD\x8F\x88\x97\x9D\x82\xC5\x82\xAB\x82\xC8\x82\xA2!!\n";
  EXPECT_NE(FakeConsoleOutput().find(expected), std::string::npos) << FakeConsoleOutput();
}

TEST(ScanSource, UnderscoreAsmAtStatementStart) {
  ScanRun run;
  AddCommonTypeWords();
  EXPECT_EQ(run.Scan("int a;\n_asm { mov ax, 1 }\nint b;\n"), "a:1");
  EXPECT_NE(FakeConsoleOutput().find("main.c(2) asm"), std::string::npos) << FakeConsoleOutput();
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

// A nested scan has a state of its own: an include inside a structure body
// is scanned at file scope, its unmatched brace ends only its own scan, and
// the body goes on after it.
TEST(ScanSource, IncludedFileHasItsOwnState) {
  ScanRun run;
  AddCommonTypeWords();
  run.Write("in.h", "int x;\n}\nint y;\n");
  run.Write("main.c", "struct s {\n#include \"in.h\"\nint m;\n} v;\n");
  EXPECT_EQ(run.Run({"main.c"}, true), "main.c:s:1 in.h:x:1 main.c:m:3 main.c:v:4");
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
    Settings.CommentBCPL = round % 2;
    Settings.CommentNest = (round / 2) % 2;
    std::string include = run.dir.MakeDir("inc/");
    Settings.IncludeDir = include.c_str();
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
