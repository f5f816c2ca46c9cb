#include "scan/input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "scan/source_file.h"
#include "test_support.h"

namespace {

// A source file opened as the current frame, read with the input
// operations directly.
struct OpenSource {
  TempDir dir;
  SourceFrame frame{};

  explicit OpenSource(const std::string& text) {
    std::string path = dir.Write("src.c", text);
    EXPECT_TRUE(InputOpen(frame, path.c_str()));
    frame.name = "src.c";
    frame.line = 1;
    CurrentFrame() = &frame;
  }
  ~OpenSource() {
    InputClose(frame);
    CurrentFrame() = nullptr;
    PendingChar() = 0;
  }
};

// The tokens up to the end of input, separated by blanks: a newline token
// as "NL", an empty token that is not the end (a NUL or a 0xFF byte) as
// "<>". With lines, each token carries the frame's line after it was read.
std::string Tokens(bool withLines = false) {
  std::string out;
  char token[kTokenSize];
  int empties = 0;
  for (int count = 0; count < 10000; ++count) {
    size_t length = NextToken(token);
    EXPECT_EQ(length, std::string(token).size());
    std::string shown = length == 0 ? "<>" : token[0] == '\n' ? "NL" : std::string(token);
    if (withLines) shown += "@" + std::to_string(CurrentFrame()->line);
    if (length == 0) {
      // The real end gives the empty token for ever.
      if (++empties == 3) break;
    } else {
      empties = 0;
    }
    if (!out.empty()) out += ' ';
    out += shown;
  }
  // Drop the empty tokens of the real end.
  while (true) {
    size_t last = out.rfind(' ');
    std::string tail = last == std::string::npos ? out : out.substr(last + 1);
    if (tail.compare(0, 2, "<>") != 0) break;
    out.erase(last == std::string::npos ? 0 : last);
  }
  return out;
}

struct TokenCase {
  const char* name;
  std::string text;
  bool lineComments;
  bool nested;
  std::string tokens;
};

}  // namespace

TEST(NextToken, CutsWordsSingleCharactersAndComments) {
  const std::string longWord(200, 'w');
  const std::string cut(127, 'w');
  const TokenCase cases[] = {
      {"blanks between words", "int  main(void)", false, true, "int main ( void )"},
      {"comment between words", "a/*x*/b", false, true, "a b"},
      {"comment with blanks", "a /* x */ b", false, true, "a b"},
      {"line comment on", "x // note\ny", true, true, "x NL y"},
      {"line comment off", "x // note\ny", false, true, "x / / note NL y"},
      {"line comment at the end", "x // note", true, true, "x"},
      {"slash between words", "a/b", false, true, "a / b"},
      {"slash before newline", "a/\n", false, true, "a / NL"},
      {"slash before star after a word", "ab/*c*/=", false, true, "ab ="},
      {"nested comment", "/* a /* b */ c */ d", false, true, "d"},
      {"unnested comment", "/* a /* b */ c */ d", false, false, "c * / d"},
      {"star slash star closes once", "/* /* a */* b */ c", false, true, "c"},
      {"slash star slash opens once", "/* a /*/ b */ c */ d", false, true, "d"},
      {"backslash hides the star", "/* \\*/ x */ y", false, true, "y"},
      {"unterminated comment", "a /* never closed", false, true, "a"},
      {"numbers are words", "0x1F 100L", false, true, "0x1F 100L"},
      {"blank after word then word", "ab \t\v\fcd", false, true, "ab cd"},
      {"NUL at token start", std::string("\0ab", 3), false, true, "<> ab"},
      {"NUL after word is dropped", std::string("ab\0cd", 5), false, true, "ab cd"},
      {"NUL after a lone slash is lost", std::string("/\0a", 3), false, true, "/ a"},
      {"NUL after word and slash", std::string("ab/\0c", 5), false, true, "ab / c"},
      {"0xFF before a token", "\xFF" "ab", false, true, "<> ab"},
      {"0xFF ends a word", "ab\xFF" "cd", false, true, "ab cd"},
      {"0xFF ends a line comment", "x // a\xFF" "b", true, true, "x b"},
      {"0xFF ends a comment", "/* a \xFF b */ c", false, true, "b * / c"},
      {"high bytes are single", "\x82\xA0x\x95\\", false, true, "\x82 \xA0 x \x95 \\"},
      {"long word is cut", longWord + " b", false, true, cut + " b"},
      {"CR dropped, Ctrl-Z ends", "a\r\nb\rc\x1A d", false, true, "a NL bc"},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetDefaultSettings();
    WritableSettings.CommentBCPL = c.lineComments ? 1 : 0;
    WritableSettings.CommentNest = c.nested ? 1 : 0;
    OpenSource source(c.text);
    EXPECT_EQ(Tokens(), c.tokens);
  }
}

// The bytes of a word are the ASCII letters, the digits and '_'; an
// identifier begins with a letter or '_'. The bytes at the edges of those
// runs, and the letters' codes with the high bit set, each between two
// letters.
TEST(NextToken, WordAndIdentifierBytes) {
  const struct {
    unsigned char byte;
    bool word;
    bool identifierStart;
  } cases[] = {
      {0x2F, false, false}, {0x30, true, false},  {0x39, true, false},  {0x3A, false, false},
      {0x40, false, false}, {0x41, true, true},   {0x5A, true, true},   {0x5B, false, false},
      {0x5E, false, false}, {0x5F, true, true},   {0x60, false, false}, {0x61, true, true},
      {0x7A, true, true},   {0x7B, false, false}, {0x80, false, false}, {0xB0, false, false},
      {0xC1, false, false}, {0xDA, false, false}, {0xE1, false, false}, {0xFA, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    const std::string byte(1, static_cast<char>(c.byte));
    SetDefaultSettings();
    OpenSource source("x" + byte + "y");
    EXPECT_EQ(Tokens(), c.word ? "x" + byte + "y" : "x " + byte + " y");
    EXPECT_EQ(IsIdentifierStart(c.byte), c.identifierStart);
  }
  int starts = 0;
  for (int c = 0; c < 256; ++c) starts += IsIdentifierStart(static_cast<unsigned char>(c));
  EXPECT_EQ(starts, 26 + 26 + 1);
}

TEST(NextToken, CountsEachNewlineOnce) {
  const TokenCase cases[] = {
      {"newline after a word", "\n\n\nabc\nx", false, true, "NL@2 NL@3 NL@4 abc@4 NL@5 x@5"},
      {"comment after a word spans lines", "v /* a\nb */ ;", false, true, "v@2 ;@2"},
      {"slash then newline after a word", "a/\nb", false, true, "a@1 /@1 NL@2 b@2"},
      {"line comment after a word", "x // c\ny", true, true, "x@1 NL@2 y@2"},
      {"newline in a comment at start", "/*\n\n*/a", false, true, "a@3"},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetDefaultSettings();
    WritableSettings.CommentBCPL = c.lineComments ? 1 : 0;
    OpenSource source(c.text);
    EXPECT_EQ(Tokens(true), c.tokens);
  }
}

// The reading block is 64 KiB: a 0xFF byte that is the last of a block must
// not be taken for the real end, and the text-mode rules hold across blocks.
TEST(NextToken, BlockBoundaries) {
  const size_t block = 64 * 1024;
  const struct {
    const char* name;
    std::string text;
    const char* tokens;
  } cases[] = {
      {"0xFF last in a block", std::string(block - 1, ' ') + "\xFF" + "b" + std::string(block, ' '), "<> b"},
      {"word across blocks", std::string(block - 2, ' ') + "abcd" + std::string(block, ' '), "abcd"},
      {"block of CRs only", std::string(3 * block, '\r') + "x", "x"},
      {"Ctrl-Z starting a block", std::string(block, ' ') + "\x1A" + "y", ""},
      {"CRs inside a word", std::string(block - 1, ' ') + "a\r\rb" + std::string(10, '\r'), "ab"},
  };
  SetDefaultSettings();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenSource source(c.text);
    EXPECT_EQ(Tokens(), c.tokens);
  }
}

TEST(NextToken, WithoutAnOpenFileLeavesTheBufferAlone) {
  CurrentFrame() = nullptr;
  char token[kTokenSize] = "kept";
  EXPECT_EQ(NextToken(token), 0u);
  EXPECT_STREQ(token, "kept");
  EXPECT_EQ(ReadChar(), kEndOfInput);
}

TEST(ReadChar, EndOfInputPushbackAndLines) {
  SetDefaultSettings();
  OpenSource source("a\xFF" "b\n");
  EXPECT_EQ(ReadChar(), 'a');
  // A 0xFF byte reads as the end once; reading goes on after it.
  EXPECT_EQ(ReadChar(), 0xFF);
  EXPECT_EQ(ReadChar(), 'b');

  EXPECT_EQ(ReadChar(), '\n');
  EXPECT_EQ(source.frame.line, 2u);
  UnreadChar('\n');
  EXPECT_EQ(source.frame.line, 1u);
  EXPECT_EQ(ReadChar(), '\n');
  EXPECT_EQ(source.frame.line, 2u);

  // One slot: a second pushback replaces the first, and a NUL empties it.
  UnreadChar('x');
  UnreadChar('y');
  EXPECT_EQ(ReadChar(), 'y');
  UnreadChar('z');
  UnreadChar('\0');
  EXPECT_EQ(PendingChar(), 0);

  // The real end gives 0xFF for ever.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadChar(), 0xFF);
  EXPECT_EQ(source.frame.line, 2u);
}

TEST(SkipBalanced, ModesLiteralsAndComments) {
  const struct {
    const char* name;
    std::string text;  // what follows the opening token
    char close;
    bool lineComments;
    const char* tokens;  // what NextToken gives after the skip
  } cases[] = {
      {"nested parentheses and a literal", "a, (b), ')' ) x", ')', false, ") x"},
      {"several groups", "(a)(b)) z", ')', false, ") z"},
      {"brackets", "[1][2]] q", ']', false, "] q"},
      {"braces", "{a} b} c", '}', false, "} c"},
      {"any other character stops at once", "a (;) ; b", ';', false, "; ) ; b"},
      {"comment hides a parenthesis", "/* ) */ ) y", ')', false, ") y"},
      {"escaped quote in a literal", "'\\'', y) z", ')', false, ") z"},
      {"Shift-JIS byte 0x5C in a literal", "\"\x95\\\") r", ')', false, ") r"},
      // UTF-8 "\xE3\x81\x82" and "\xE3\x83\x88": the last byte is in the lead range
      // but cannot pair with the quote after it.
      {"UTF-8 before a closing quote", "\"\xE3\x81\x82\") r", ')', false, ") r"},
      {"UTF-8 before a closing apostrophe", "'\xE3\x83\x88') r", ')', false, ") r"},
      {"initializer ends at a comma", " 5, b;", '*', false, ", b ;"},
      {"initializer ends at a semicolon", " 5; b", '*', false, "; b"},
      {"brackets of every kind nest", " {f(1, 2), a[3, 4], {5; 6}}, n;", '*', false, ", n ;"},
      {"a closer of another kind still closes", " (a ], b), c;", '*', false, ", b ) , c ;"},
      {"unmatched closer ends it, left unread", " y } z", '*', false, "} z"},
      {"unmatched parenthesis ends it", " 1) ;", '*', false, ") ;"},
      {"literals and comments hide brackets", " {\"}\", '{', /* } */ 1}, c", '*', false, ", c"},
      {"literal hides a semicolon", " \"a;b\", c", '*', false, ", c"},
      {"NUL ends an initializer and is dropped", std::string(" a\0b;", 5), '*', false, "b ;"},
      {"NUL inside brackets is text", std::string(" {a\0b};", 7), '*', false, ";"},
      {"NUL after the brackets ends it", std::string(" {a}\0b;", 7), '*', false, "b ;"},
      {"end of input inside an initializer's braces", " {1, 2", '*', false, ""},
      // The reading block is 64 KiB: the depth must outlast a refill.
      {"initializer across reading blocks", " {" + std::string(70000, ',') + "}, n;", '*', false, ", n ;"},
      {"line comment quirk", "// c\n// ) x\n ) y", ')', true, ") x NL ) y"},
      {"line comment hides a parenthesis", "// )\n) y", ')', true, ") y"},
      {"end of input in a stretch", "(a", ')', false, ""},
      {"end of input in a literal", "\"abc", ')', false, ""},
      {"end of input in a comment", "/* abc", '*', false, ""},
      {"end of input in a line comment", "// abc", ')', true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetDefaultSettings();
    WritableSettings.CommentBCPL = c.lineComments ? 1 : 0;
    OpenSource source(c.text);
    SkipBalanced(c.close);
    EXPECT_EQ(Tokens(), c.tokens);
  }
}

TEST(SkipBalanced, CountsTheLinesItPassesOver) {
  SetDefaultSettings();
  OpenSource source("a,\n\"x\ny\"\n/*\n*/ ) b");
  SkipBalanced(')');
  EXPECT_EQ(source.frame.line, 5u);
  EXPECT_EQ(Tokens(true), ")@5 b@5");
}

static bool FarOrNear(const char* word, size_t length) {
  return std::string(word, length) == "far" || std::string(word, length) == "near";
}

// A list that is not one of names, and a "(" that opens no pointer
// declarator, are passed over exactly as SkipBalanced(')') passes them:
// the same tokens after, on the same lines.
TEST(SkipNameList, ListsOfNamesAndTheRestAsSkipBalanced) {
  const struct {
    const char* name;
    std::string text;  // what follows the "("
    bool lineComments;
    const char* names;  // the names stored, blank-separated; nullptr: no list
  } cases[] = {
      {"one name", "a) x", false, "a"},
      {"names, blanks, newlines and comments", " a , /* b */ bc\n,\td_1 ) x", false, "a bc d_1"},
      {"line comment in the list", "a, // b\n c) x", true, "a c"},
      {"a name right after a line comment", "a, // b\nc // d\n) x", true, "a c"},
      {"empty", ") x", false, nullptr},
      {"a trailing comma", "a,) x", false, nullptr},
      {"two words", "int a) x", false, nullptr},
      {"a number", "1) x", false, nullptr},
      {"a star", "a, *b) x", false, nullptr},
      {"brackets after a name", "a, (b)) x", false, nullptr},
      {"a literal after a name", "a, ')') x", false, nullptr},
      {"a slash after a line comment opens no comment", "a // c\n// ) y\n) x", true, nullptr},
      {"a comment hides a parenthesis", "a /* ) */ ) x", false, "a"},
      {"end of input", "a, b", false, nullptr},
      {"end of input after a comma", "a,", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetDefaultSettings();
    WritableSettings.CommentBCPL = c.lineComments ? 1 : 0;
    std::string expectedTokens;
    uint32_t expectedLine;
    {
      OpenSource plain(c.text);
      SkipBalanced(')');
      expectedLine = plain.frame.line;
      expectedTokens = Tokens();
    }
    OpenSource source(c.text);
    char names[64];
    size_t used = 0;
    bool list = SkipNameList(names, sizeof names, used);
    EXPECT_EQ(source.frame.line, expectedLine);
    EXPECT_EQ(Tokens(), expectedTokens);
    if (c.names == nullptr) {
      EXPECT_FALSE(list);
    } else {
      ASSERT_TRUE(list);
      std::string stored;
      for (size_t at = 0; at < used; at += std::strlen(names + at) + 1) {
        stored += (stored.empty() ? "" : " ") + std::string(names + at);
      }
      EXPECT_EQ(stored, c.names);
    }
  }
}

TEST(SkipNameList, NamesBeyondTheRoom) {
  SetDefaultSettings();
  // The names are still read to the ")"; what does not fit is not stored
  // and the list is not taken.
  OpenSource source("abcdef, ghijkl, mnopqr) x");
  char names[16];
  size_t used = 0;
  EXPECT_FALSE(SkipNameList(names, sizeof names, used));
  EXPECT_LE(used, sizeof names);
  EXPECT_EQ(Tokens(), ") x");
  // A long name fills a token's length at most.
  OpenSource longName(std::string(300, 'n') + ") y");
  char room[kTokenSize];
  EXPECT_TRUE(SkipNameList(room, sizeof room, used));
  EXPECT_EQ(used, kTokenSize);
  EXPECT_EQ(std::string(room), std::string(kTokenSize - 1, 'n'));
  EXPECT_EQ(Tokens(), ") y");
}

TEST(PointerFollows, StarOrTheRestAsSkipBalanced) {
  const struct {
    const char* name;
    std::string text;  // what follows the "("
    bool lineComments;
    bool pointer;
    const char* tokens;  // after a pointer: from the "*" on
  } cases[] = {
      {"star", "*p)(int)", false, true, "* p ) ( int )"},
      {"blanks, newlines and comments", " /* c */\n *p)", false, true, "* p )"},
      {"memory-model words", "far near *p)", false, true, "* p )"},
      {"line comment", "// c\n*p)", true, true, "* p )"},
      {"another word", "void *p) x", false, false, nullptr},
      {"a model word, then another word", "far x *p) x", false, false, nullptr},
      {"a parenthesis", "(*p)) x", false, false, nullptr},
      {"a slash after a line comment", "// c\n/*) y\n) x", true, false, nullptr},
      {"a comment after a word after a line comment", "// c\nfoo/* ) */) x", true, false, nullptr},
      {"end of input", "far", false, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetDefaultSettings();
    WritableSettings.CommentBCPL = c.lineComments ? 1 : 0;
    std::string expectedTokens = c.tokens != nullptr ? c.tokens : "";
    uint32_t expectedLine = 0;
    if (!c.pointer) {
      OpenSource plain(c.text);
      SkipBalanced(')');
      expectedLine = plain.frame.line;
      expectedTokens = Tokens();
    }
    OpenSource source(c.text);
    EXPECT_EQ(PointerFollows(FarOrNear), c.pointer);
    if (!c.pointer) {
      EXPECT_EQ(source.frame.line, expectedLine);
    }
    EXPECT_EQ(Tokens(), expectedTokens);
  }
}

TEST(SkipAsmBlock, OwnBraceCommentsAndLiterals) {
  const struct {
    const char* name;
    std::string text;  // what follows the "{"
    const char* tokens;
  } cases[] = {
      {"to its own brace", " mov ax, 1 } x", "x"},
      {"nested braces", " { a } { { b } } } x", "x"},
      {"brace in a character literal", " mov al, '}' } x", "x"},
      {"brace in a string", " db \"}}\" } x", "x"},
      {"a literal ends with its line", " db 'a\n } x", "x"},
      {"comment to the end of the line", " ; don't } {\n } x", "x"},
      {"C comments are not looked at", " /* } */ x", "* / x"},
      {"end of input", " mov ax, 1", ""},
      {"end of input in a comment", " ; }", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetDefaultSettings();
    OpenSource source(c.text);
    SkipAsmBlock();
    EXPECT_EQ(Tokens(), c.tokens);
  }
}
