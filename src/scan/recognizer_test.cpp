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
  for (const RecognizerCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (unsigned threads : kThreadCounts) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      ScanRun run;
      if (c.variant == kFewTypeWords) {
        ListAdd(TypeNames, "int");
        ListAdd(TypeNames, "void");
      } else {
        AddCommonTypeWords();
      }
      Apply(c.variant);
      EXPECT_EQ(run.Scan(c.source, threads), c.tags);
      EXPECT_EQ(PendingChar(), 0);
    }
  }
}

}  // namespace

TEST(ScanSource, Declarators) {
  RunCases({
      {"prototypes", "int g(int a, char *b);\nextern int g(void);\n", ""},
      {"parenthesis outlives the comma", "int f(void), g;", ""},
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
      {"typedef name is a type word with Global off", "typedef int T;\nstruct s { int m T; };\n", "m:2",
       kNoGlobal},
      {"extern structure", "extern struct s { int m; } v;", "s:1 m:1"},
      {"extern structure, extern on", "extern struct s { int m; } v;", "s:1 m:1 v:1", kExternOn},
      {"declared tag", "struct s;", "s:1"},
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
  std::string tags;                  // "file:name:line", blank-separated
  std::vector<std::string> console;  // lines the console must show, in order; the temporary directory in front
};

const char kAsmMessage[] = " asm\x95\xB6\x82\xCD\x8F\x88\x97\x9D\x82\xC5\x82\xAB\x82\xC8\x82\xA2!!\n";

std::string AsmLine(const std::string& fileAndLine) { return "Error : @" + fileAndLine + kAsmMessage; }

void RunFileCases(const std::vector<FileRunCase>& cases) {
  for (const FileRunCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (unsigned threads : kThreadCounts) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      ScanRun run;
      AddCommonTypeWords();
      for (const auto& file : c.files) run.Write(file.first, file.second);
      EXPECT_EQ(run.Run({"main.c"}, true, threads), c.tags);
      const std::string& out = FakeConsoleOutput();
      size_t at = 0;
      for (std::string line : c.console) {
        size_t dir = line.find('@');
        if (dir != std::string::npos) line.replace(dir, 1, run.dir.path);
        size_t found = out.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << " in " << out;
        if (found != std::string::npos) at = found + line.size();
      }
      if (c.console.empty()) {
        EXPECT_EQ(out.find("Error"), std::string::npos) << out;
      }
    }
  }
}

TEST(ScanSource, NestedScans) {
  RunFileCases({
      // "asm" followed by a newline leaves that newline pushed back: it
      // must not be read in the including file.
      {"asm and its newline read in the included file",
       {{"in.h", "int a;\nasm\nint b;\n"}, {"main.c", "#include \"in.h\"\nint after;\n"}},
       "in.h:a:1 in.h:b:3 main.c:after:2",
       {AsmLine("in.h(2)")}},
      // A nested scan has a state of its own: an include inside a
      // structure body is scanned at file scope, its unmatched brace ends
      // only its own scan, and the body goes on after it.
      {"included file has its own state",
       {{"in.h", "int x;\n}\nint y;\n"}, {"main.c", "struct s {\n#include \"in.h\"\nint m;\n} v;\n"}},
       "main.c:s:1 in.h:x:1 main.c:m:3 main.c:v:4",
       {}},
      // The include of a declaration's line is followed at that line, and
      // the declaration goes on after it.
      {"include inside a declaration",
       {{"in.h", "int x;\n"}, {"main.c", "struct s {\nint m\n#include \"in.h\"\n;\n} v;\n"}},
       "main.c:s:1 in.h:x:1 main.c:m:2 main.c:v:5",
       {}},
  });
}

// "asm" writes its message, then what the assembler reads is passed over
// and the scan goes on. Before, the message ended the scan of the file.
TEST(ScanSource, AsmIsPassedOver) {
  RunFileCases({
      {"line form, twice; nothing of its line is read",
       {{"main.c", "void f(void) {\nasm mov ax, 1\nasm int 21h ; don't {\n}\nint g;\n"}},
       "main.c:f:1 main.c:g:5",
       {AsmLine("main.c(2)"), AsmLine("main.c(3)")}},
      {"brace form with braces in literals and comments",
       {{"main.c", "void f(void)\n{\n    _asm {\n        mov al, '}'   ; don't {\n        mov dx, \"}\"\n"
                   "        { nested }\n    }\n    return;\n}\nint g;\n"}},
       "main.c:f:1 main.c:g:10",
       {AsmLine("main.c(3)")}},
      {"brace form at statement start", {{"main.c", "int a;\n_asm { mov ax, 1 }\nint b;\n"}},
       "main.c:a:1 main.c:b:3",
       {AsmLine("main.c(2)")}},
      {"parenthesis form: the declaration goes on",
       {{"main.c", "int x asm(\"r0\") = 1, y;\nasm volatile (\"nop\" : : : \"memory\");\n"
                   "asm __volatile__ goto (\"jmp %l0\" :::: out);\nasm inline (\"\");\nint z;\n"}},
       "main.c:x:1 main.c:y:1 main.c:z:5",
       {AsmLine("main.c(1)"), AsmLine("main.c(2)"), AsmLine("main.c(3)"), AsmLine("main.c(4)")}},
      {"asm as the last line", {{"main.c", "int a;\nasm nop"}}, "main.c:a:1", {AsmLine("main.c(2)")}},
      {"asm block never closed", {{"main.c", "int a;\nasm {\nmov ax, 1\nint b;\n"}}, "main.c:a:1",
       {AsmLine("main.c(2)")}},
  });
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
                                  "*", "\\", "\n", " ", "\0", "\xFF", "\x81", "\x1A", "\r", "asm",
                                  "asm {", "volatile ", "#else\n", "#elif\n", "#if\n", "#endif", "extern ",
                                  "\"C\"", "far ", "(*", "//", "/*", "*/"};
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

// A literal that begins a statement is passed over whole. Before, its
// contents came as tokens: a "{" or "}" in it opened or closed a body.
TEST(ScanSource, LiteralAtStatementStart) {
  RunCases({
      {"ternary string after return", "void f(void) {\nreturn c ? \"a\" : \"}\";\n}\nint g;\n", "f:1 g:4"},
      {"character brace after return", "void f(void) {\nreturn c ? 'a' : '{';\n}\nint g;\n", "f:1 g:4"},
      // 0x95 0x5C is one character: its second byte hides no quote.
      {"Shift-JIS pair, then a second literal", "void f(void) {\n\"\x95\\\" \"}\";\n}\nint g;\n", "f:1 g:4"},
      {"escaped quote", "void f(void) {\n'\\'' '{';\n}\nint g;\n", "f:1 g:4"},
      {"a newline does not end it", "void f(void) {\n'{\n';\n}\nint g;\n", "f:1 g:5"},
      {"end of input inside it", "int a;\n\"never closed {\nint b;\n", "a:1"},
  });
}

// An old-style definition: the parameter declarations after its list of
// names write nothing, and the "{" after them opens the function's body.
TEST(ScanSource, OldStyleDefinitions) {
  std::string manyNames;
  for (int i = 0; i < 40; ++i) manyNames += (i ? ", name" : "name") + std::to_string(1000 + i);
  RunCases({
      {"several parameter lines, register, comments in the list",
       "int copy(dst, /* to */ src,\n  n)\nregister char *dst;\nchar *src;\nint n;\n{\n    int i;\n"
       "    return 0;\n}\nint after;\n",
       "copy:1 after:10"},
      {"several names on a line", "f(a, b)\nint a, b;\n{\n}\nint after;\n", "f:1 after:5"},
      {"a body with no declarations before it", "int f(a)\n{\nint i;\n}\nint after;\n", "f:1 after:5"},
      {"function off: still a function body", "int f(a)\nint a;\n{\nint i;\n}\nint g;\n", "g:6", kNoFunction},
      // A name that is not listed ends the reading: "{" is a block again.
      {"macro call followed by a declaration", "DECLARE(x)\nint y;\n{ int z; }\nint w;\n", "w:4"},
      {"prototype with a word after its list", "int f(void) NOTHROW;\n{ int z; }\nint g;\n", "g:3"},
      {"prototype with a type word after its list", "int f(void) static;\nint g;\n", "g:2"},
      // A declaration that reads no name writes nothing and keeps the reading.
      {"parameter that is also a type word", "typedef int len;\nint f(len)\nint len;\n{\nint i;\n}\nint after;\n",
       "len:1 f:2 after:7"},
      {"parameter that is a type word, second line", "int f(a, len)\nchar *a;\nunsigned;\n{\n}\nint g;\n",
       "f:1 g:6"},
      {"a listed name adds no type word", "int f(a)\ntypedef int a;\n{\n}\na;\n", "f:1 a:5"},
      {"a list beyond the room reads as before", "int f(" + manyNames + ")\nint name1000;\n{\n}\nint after;\n",
       "after:5"},
      {"a keyword in the list", "int f(a, struct)\nint a;\n{\n}\nint after;\n", "after:5"},
      {"inside a structure body it is no definition", "struct s { int f(a) int a; };\nint g;\n", "s:1 g:2"},
  });
}

// A directive inside a declaration is a directive; after "#else" or
// "#elif" there the rest of the conditional is passed over, so a head
// written for two compilers is read once.
TEST(ScanSource, DirectivesInDeclarations) {
  RunCases({
      {"define inside a declaration", "int a\n#define M 1\n, b;\nint c M;\n", "M:2 a:1 b:3 c:4"},
      {"ANSI head first",
       "#ifdef __STDC__\nint f(int a, char *b)\n#else\nint f(a, b)\nint a;\nchar *b;\n#endif\n{\nint i;\n}\n"
       "int after;\n",
       "f:2 after:11"},
      // At statement start "#else" is passed over and both heads are read.
      {"old-style head first", "#ifndef __STDC__\nint g(a)\nint a;\n#else\nint g(int a)\n#endif\n{\n}\nint after;\n",
       "g:5 after:9"},
      {"nested conditionals and text the branch skip does not read",
       "void f(int a)\n#else\n# if defined(OLD)\nvoid f(a) int a; {\n#  endif\n#ifdef Y\n/* not a comment\n"
       "\"not a literal\n#define HIDDEN\nvoid f(a) {\n#endif\n#elif Z\nvoid f() {\n#endif /* a\nb */\n{\n}\nint g;\n",
       "f:1 g:18"},
      {"elif in a declaration", "int v\n#elif B\nint w\n#endif\n;\nint x;\n", "v:1 x:6"},
      {"branch never closed", "int v\n#else\nint w;\n", ""},
  });
}

// Inside a structure body a ":" passes over the bit-field's width.
TEST(ScanSource, BitFields) {
  RunCases({
      {"with names", "struct b { unsigned a : 3; unsigned c : 4; };", "b:1 a:1 c:1"},
      {"after commas", "struct g { unsigned mode : 3, fast : 1; };", "g:1 mode:1 fast:1"},
      {"without a name", "struct h { unsigned : 4; int z; };", "h:1 z:1"},
      {"width with brackets and commas", "struct w { unsigned a : (1, 2), b : sizeof(int); };", "w:1 a:1 b:1"},
      {"typedef of a structure with bit-fields", "typedef struct { unsigned f : 1; } F;\nF x;\n", "f:1 F:1 x:2"},
      {"nested structure", "struct o { struct { int i : 2; } in; };", "o:1 i:1 in:1"},
      {"elsewhere the label rule", "void f(void) {\nagain:\nx = a ? b : c;\n}\n", "f:1 again:2"},
  });
}

TEST(ScanSource, NulInInitializers) {
  RunCases({
      {"inside brackets it is passed over", std::string("int a[] = {1\0, 2}, b;\nint c;\n", 28), "a:1 b:1 c:2"},
      {"outside every bracket it ends the initializer", std::string("int a = 1\0 b;\nint c;\n", 21),
       "b:1 c:2"},
  });
}

// "(*name)" is read in place, so that name is the candidate; the lists
// after its ")" set no ParenSeen.
TEST(ScanSource, ParenthesizedDeclarators) {
  RunCases({
      {"function pointer", "int (*handler)(int);", "handler:1"},
      {"with an initializer, then another declarator", "int (*fp)(int) = 0, x;", "fp:1 x:1"},
      {"members", "struct ops {\nint (*open)(const char *name, int mode);\nvoid (*close)(int);\n} fops;\n",
       "ops:1 open:2 close:3 fops:4"},
      {"typedef with far", "typedef void (far *isr_t)(void);\nisr_t v;\n", "isr_t:1 v:2"},
      {"typedef with calling-convention words", "typedef int (__cdecl _far *cmp_t)(void);\n"
       "typedef void (interrupt __far *vec_t)(void);\n", "cmp_t:1 vec_t:2"},
      {"a word that is no model word", "typedef int (farther *x)(void);\nint y;\n", "y:2"},
      {"array of function pointers", "void (*table[4])(void);\nvoid (*init[])(void) = { a, b }, *last;\n",
       "table:1 init:2 last:2"},
      {"pointer to a function returning a pointer to an array", "int (*(*pp)(int))[3];", "pp:1"},
      {"newline and comment before the star", "int ( /* c */\n*h)(void);", "h:2"},
      {"function returning a function pointer",
       "void (*signal(int sig, void (*func)(int)))(int)\n{\nint i;\n}\nint after;\n", "signal:1 after:5"},
      {"a type-word name before a list", "#define MACRO\nint MACRO(void *p) {\nint i;\n}\nint after;\n",
       "MACRO:1 after:5"},
      {"other parentheses passed over as before", "int (x);\nint y;\n", "y:2"},
  });
}

// "extern "C" {" opens no body: what it holds is at file scope.
TEST(ScanSource, LinkageBlocks) {
  RunCases({
      {"a definition inside", "extern \"C\" {\nint f(void) { int i; }\nint g;\n}\nint h;\n", "f:2 g:3 h:5"},
      {"wrapped in conditionals",
       "#ifdef __cplusplus\nextern \"C\" {\n#endif\nstruct s { int m; };\n#ifdef __cplusplus\n}\n#endif\nint after;\n",
       "s:4 m:4 after:8"},
      {"nested", "extern \"C\" {\nextern \"C++\" {\nint a;\n}\nint b;\n}\nint c;\n", "a:3 b:5 c:7"},
      {"one declaration", "extern \"C\" int e;\nint g;\n", "g:2"},
      {"one declaration, extern on", "extern \"C\" int e;\nint g;\n", "e:1 g:2", kExternOn},
      {"a brace after the block closes nothing", "extern \"C\" {\n}\n}\nint x;\n", ""},
      {"extern and a name opens a body as before", "extern T {\nint a;\n}\nint b;\n", "b:4"},
  });
}
