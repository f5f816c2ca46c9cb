#include "scan/recognizer.h"

#include <cstdint>
#include <cstring>

#include "config/settings.h"
#include "scan/directives.h"
#include "scan/input.h"
#include "scan/shared_state.h"
#include "targets/name_list.h"

// DeclFlags and OuterFlags.
enum : unsigned {
  kNameSeen = 1,
  kStructSeen = 2,
  kParenSeen = 4,
  kExternSeen = 8,
  kTypedefSeen = 16,
};

// Room for the parameter names of an old-style definition's list. A list
// whose names do not fit is not taken for one: its head reads as any other.
constexpr size_t kListedNamesRoom = 256;

// The state of one scan. Each ScanSource call has its own, so the scan of
// an included file leaves the including scan's state as it was.
struct ScanState {
  char buffers[2][kTokenSize];
  char* token;      // the current buffer: every token is read into it
  char* candidate;  // the other buffer: the last name that is no type word
  size_t candidateLength;
  uint32_t candidateLine;
  unsigned declFlags;
  unsigned outerFlags;  // DeclFlags at the last "{" met at depth 0
  int64_t braceDepth;   // wide enough that no input can wrap it
  int wordCount;        // words of the declaration since statement start
  int64_t linkageBlocks;  // open "extern "C" {" blocks, which leave the depth at 0

  // A parenthesized declarator, "(*name)": the parentheses read in place,
  // and whether one has closed, so that the lists after it set no ParenSeen
  // until the next "," or ";".
  int64_t declaratorParens;
  bool afterDeclarator;

  // The old-style definition being read, "f(a, b) int a; char *b; {": from
  // the first word after its list to its body, the declarations of the
  // listed names write nothing, and its "{" at statement start opens the
  // body of the remembered name.
  bool oldStyle;
  bool oldStyleNamed;  // a name was read since the reading began, or since the last "," or ";"
  char listedNames[kListedNamesRoom];  // each followed by a NUL
  size_t listedUsed;
  char oldStyleName[kTokenSize];
  uint32_t oldStyleLine;
  unsigned oldStyleFlags;  // DeclFlags of its head
};

enum class Keyword { kNone, kStruct, kExtern, kTypedef, kAsm };

static inline Keyword KeywordOf(const char* token, size_t length) {
  switch (length) {
    case 3:
      if (std::memcmp(token, "asm", 3) == 0) return Keyword::kAsm;
      break;
    case 4:
      if (std::memcmp(token, "_asm", 4) == 0) return Keyword::kAsm;
      break;
    case 5:
      if (std::memcmp(token, "union", 5) == 0) return Keyword::kStruct;
      break;
    case 6:
      if (std::memcmp(token, "struct", 6) == 0) return Keyword::kStruct;
      if (std::memcmp(token, "extern", 6) == 0) return Keyword::kExtern;
      break;
    case 7:
      if (std::memcmp(token, "typedef", 7) == 0) return Keyword::kTypedef;
      break;
    default: break;
  }
  return Keyword::kNone;
}

static inline bool On(int16_t setting) { return setting == 1; }

static bool IsWord(const char* token, size_t length, const char* word, size_t wordLength) {
  return length == wordLength && std::memcmp(token, word, length) == 0;
}

// The memory-model and calling-convention words that may stand between
// the "(" and the "*" of a pointer declarator: far, near, huge, cdecl,
// pascal, interrupt, fortran, export, loadds and saveregs, each also with
// one or two underscores in front.
static bool IsModelWord(const char* word, size_t length) {
  static const struct {
    const char* text;
    size_t length;
  } kWords[] = {{"far", 3},     {"near", 4},      {"huge", 4},    {"cdecl", 5},  {"pascal", 6},
                {"interrupt", 9}, {"fortran", 7}, {"export", 6}, {"loadds", 6}, {"saveregs", 8}};
  for (int underscores = 0; underscores < 3 && static_cast<size_t>(underscores) < length; ++underscores) {
    if (underscores > 0 && word[underscores - 1] != '_') break;
    const char* rest = word + underscores;
    size_t restLength = length - static_cast<size_t>(underscores);
    for (const auto& w : kWords) {
      if (IsWord(rest, restLength, w.text, w.length)) return true;
    }
  }
  return false;
}

// The words that may stand between "asm" and its operand.
static bool IsAsmQualifier(const char* token, size_t length) {
  return IsWord(token, length, "volatile", 8) || IsWord(token, length, "__volatile__", 12) ||
         IsWord(token, length, "goto", 4) || IsWord(token, length, "inline", 6);
}

// True when the candidate is one of the listed names of the old-style
// definition being read.
static bool CandidateListed(const ScanState& s) {
  for (size_t at = 0; at < s.listedUsed;) {
    size_t n = std::strlen(s.listedNames + at);
    if (n == s.candidateLength && std::memcmp(s.listedNames + at, s.candidate, n) == 0) return true;
    at += n + 1;
  }
  return false;
}

// After the "(" that follows the name of a head at file scope: true when
// its list holds only names, none of them a keyword, remembered in s.
static bool ReadParameterNames(ScanState& s) {
  if (!SkipNameList(s.listedNames, sizeof s.listedNames, s.listedUsed)) return false;
  for (size_t at = 0; at < s.listedUsed;) {
    size_t n = std::strlen(s.listedNames + at);
    if (KeywordOf(s.listedNames + at, n) != Keyword::kNone) return false;
    at += n + 1;
  }
  return true;
}

// Drops the ")" that SkipBalanced and its kin leave to be read, so that it
// is not taken for the one that closes a parenthesized declarator.
static inline void DropClosingParen() {
  if (PendingChar() == ')') {
    PendingChar() = 0;
  } else {
    DropIfNext(')');
  }
}

// Inside the body of a structure or union declared at file scope, at any
// depth.
static inline bool InStructBody(const ScanState& s) {
  return (s.outerFlags & kStructSeen) != 0 && (s.outerFlags & kParenSeen) == 0;
}

static void WriteCandidate(const ScanState& s) {
  TagName(s.candidateLine, s.candidate);
}

// At "," or ";" while an old-style definition is read: true when the
// declarator is one of its parameters (or names nothing), which writes
// nothing; a name that is not listed ends the reading.
static bool OldStyleParameter(ScanState& s) {
  if (!s.oldStyleNamed || CandidateListed(s)) return true;
  s.oldStyle = false;
  return false;
}

// At "," or ";".
static inline void DecideDeclaratorTag(ScanState& s) {
  if (s.oldStyle && OldStyleParameter(s)) return;
  bool wanted = false;
  if ((s.braceDepth == 0 || InStructBody(s)) && (s.declFlags & kNameSeen) != 0 &&
      (s.declFlags & kParenSeen) == 0) {
    wanted = s.braceDepth == 0 ? On(Settings.Global) : On(Settings.InnerStruct);
    if ((s.declFlags & kTypedefSeen) != 0) {
      AddTypeWord(s.candidate, s.candidateLength, NameHash(s.candidate, s.candidateLength));
    }
    if ((s.declFlags & kExternSeen) != 0) wanted = wanted && On(Settings.Extern);
  }
  if (wanted) WriteCandidate(s);
}

// At "{" in a declaration.
static void DecideBodyTag(ScanState& s) {
  bool wanted;
  if (s.braceDepth == 0) {
    s.outerFlags = s.declFlags;
    if ((s.declFlags & kParenSeen) != 0) {
      wanted = On(Settings.Function);
    } else {
      wanted = (s.declFlags & kStructSeen) != 0 && On(Settings.Global);
    }
  } else {
    wanted = InStructBody(s) && (s.declFlags & kStructSeen) != 0 && On(Settings.InnerStruct);
  }
  if ((s.declFlags & kNameSeen) != 0 && wanted) WriteCandidate(s);
}

// Where the scan goes after a declaration or a closing brace.
enum class Next { kStatementStart, kCloseBody, kEndScan };

static inline bool IsNewline(const char* token, size_t length) { return length == 1 && token[0] == '\n'; }

// A declaration begins, or resumes after a structure's body: no
// parenthesized declarator is open.
static inline void StartDeclarators(ScanState& s) {
  s.declaratorParens = 0;
  s.afterDeclarator = false;
}

// After "asm" or "_asm", once its message is written: passes over what the
// assembler reads. True when the statement is over; false after a "(...)"
// operand, where the declaration goes on to its ";".
static bool SkipAsmStatement(ScanState& s) {
  size_t length;
  do {
    length = NextToken(s.token);
  } while (IsAsmQualifier(s.token, length));
  if (length == 1 && s.token[0] == '(') {
    // GCC's form: the declaration goes on to its ";".
    SkipBalanced(')');
    DropClosingParen();
    return false;
  }
  if (length == 1 && s.token[0] == '{') {
    SkipAsmBlock();
  } else if (length != 0 && !IsNewline(s.token, length)) {
    // The line form: the assembler reads the rest of the line.
    SkipRestOfLine();
  }
  return true;
}

// At the "(" of a declaration; returns false when the token left in
// s.token (length) is to be handled next in place of reading one.
static bool OpenParen(ScanState& s, size_t& length) {
  s.oldStyle = false;
  if (s.afterDeclarator) {
    // The parameter or array lists of a parenthesized declarator.
    SkipBalanced(')');
    DropClosingParen();
    return true;
  }
  if ((s.declFlags & kNameSeen) == 0) {
    // "(*name)" is read in place, so that name is the candidate.
    if (PointerFollows(IsModelWord)) {
      ++s.declaratorParens;
    } else {
      DropClosingParen();
    }
    return true;
  }
  if ((s.declFlags & kParenSeen) == 0 && s.braceDepth == 0) {
    s.declFlags |= kParenSeen;
    if (!ReadParameterNames(s)) {
      DropClosingParen();
      return true;
    }
    // A list of names: a word after it begins an old-style definition's
    // parameter declarations.
    DropClosingParen();
    do {
      length = NextToken(s.token);
    } while (IsNewline(s.token, length));
    if (length != 0 && IsIdentifierStart(static_cast<unsigned char>(s.token[0]))) {
      s.oldStyle = true;
      s.oldStyleNamed = false;
      std::memcpy(s.oldStyleName, s.candidate, s.candidateLength + 1);
      s.oldStyleLine = s.candidateLine;
      s.oldStyleFlags = s.declFlags;
    }
    return false;
  }
  s.declFlags |= kParenSeen;
  SkipBalanced(')');
  DropClosingParen();
  return true;
}

// At "extern" as the first word of a declaration at file scope: passes over
// the literals after it, and opens a linkage block at "extern "C" {".
// Returns true when it did; otherwise the token in s.token (length) comes
// next.
static bool OpenLinkageBlock(ScanState& s, size_t& length) {
  bool literal = false;
  for (;;) {
    length = NextToken(s.token);
    if (length == 1 && (s.token[0] == '"' || s.token[0] == '\'')) {
      SkipLiteral(static_cast<unsigned char>(s.token[0]));
      literal = true;
    } else if (!IsNewline(s.token, length)) {
      break;
    }
  }
  if (literal && length == 1 && s.token[0] == '{') {
    ++s.linkageBlocks;
    return true;
  }
  return false;
}

// Handles a declaration from the token in s.token (length bytes) to its
// end: kCloseBody when a "}" ended it, kEndScan when the input ended in
// an include name.
static Next ScanDeclaration(ScanState& s, size_t length) {
  for (;;) {
    unsigned char c = static_cast<unsigned char>(s.token[0]);
    if (IsIdentifierStart(c)) {
      switch (KeywordOf(s.token, length)) {
        case Keyword::kStruct: s.declFlags |= kStructSeen; break;
        case Keyword::kExtern:
          if (s.declFlags == 0 && s.wordCount == 0 && s.braceDepth == 0) {
            s.declFlags = kExternSeen;
            s.wordCount = 1;
            if (OpenLinkageBlock(s, length)) return Next::kStatementStart;
            if (length == 0) return Next::kStatementStart;
            continue;
          }
          s.declFlags |= kExternSeen;
          break;
        case Keyword::kTypedef: s.declFlags |= kTypedefSeen; break;
        case Keyword::kAsm:
          ReportAsm();
          if (SkipAsmStatement(s)) return Next::kStatementStart;
          break;
        case Keyword::kNone:
          if (!IsTypeWord(s.token, length)) {
            s.declFlags |= kNameSeen;
            s.candidateLine = CurrentFrame()->line;
            s.candidateLength = length;
            char* name = s.token;
            s.token = s.candidate;
            s.candidate = name;
            s.oldStyleNamed = true;
          }
          break;
      }
      ++s.wordCount;
    } else if (length == 1) {
      switch (c) {
        case '(':
          if (!OpenParen(s, length)) {
            if (length == 0) return Next::kStatementStart;
            continue;
          }
          break;
        case ')':
          if (s.declaratorParens > 0) {
            --s.declaratorParens;
            s.afterDeclarator = true;
          }
          break;
        case '[':
          SkipBalanced(']');
          break;
        case '=': SkipBalanced('*'); break;
        case ',':
          DecideDeclaratorTag(s);
          s.afterDeclarator = false;
          s.oldStyleNamed = false;
          break;
        case ';':
          DecideDeclaratorTag(s);
          s.oldStyleNamed = false;
          return Next::kStatementStart;
        case '}':
          // The last statement of a body without its ";" (a macro call,
          // an enumeration's last constant) ends here.
          s.oldStyle = false;
          DecideDeclaratorTag(s);
          return Next::kCloseBody;
        case ':':
          if (InStructBody(s) && s.braceDepth > 0) {
            // A bit-field's width, passed over as an initializer is.
            SkipBalanced('*');
            break;
          }
          if (On(Settings.Label) && (s.declFlags & kNameSeen) != 0 && s.wordCount == 1) {
            WriteCandidate(s);
          }
          return Next::kStatementStart;
        case '{':
          s.oldStyle = false;
          DecideBodyTag(s);
          ++s.braceDepth;
          return Next::kStatementStart;
        case '#': {
          // A directive inside a declaration is a directive; the
          // declaration goes on after its line. After "#else" or "#elif"
          // the rest of the conditional is passed over: a head written for
          // two compilers is read once.
          int done = HandleDirective(s.token);
          if (done == kDirectiveInputEnded) return Next::kEndScan;
          if (done == kDirectiveElse) SkipConditionalBranch();
          break;
        }
        case '"':
        case '\'': SkipLiteral(c); break;
        default: break;
      }
    }
    length = NextToken(s.token);
    // The end of input, or a NUL byte: the declaration ends untagged.
    if (length == 0) return Next::kStatementStart;
  }
}

// At a "}" that closes a body, read at statement start or ending a
// declaration. kEndScan when no brace is open.
static Next CloseBody(ScanState& s) {
  s.oldStyle = false;
  if (s.braceDepth == 0 && s.linkageBlocks > 0) {
    // The end of an "extern "C" {" block, and nothing else.
    --s.linkageBlocks;
    return Next::kStatementStart;
  }
  if (--s.braceDepth < 0) return Next::kEndScan;
  if (s.braceDepth == 0) s.declFlags = s.outerFlags;
  s.declFlags &= ~static_cast<unsigned>(kNameSeen);
  s.wordCount = 0;
  if ((s.declFlags & kStructSeen) != 0 && (s.declFlags & kParenSeen) == 0) {
    // What follows the body belongs to the declaration it opened.
    size_t length = NextToken(s.token);
    StartDeclarators(s);
    if (length != 0) return ScanDeclaration(s, length);
  }
  return Next::kStatementStart;
}

// The scan from statement start to one of its ends: the end of input, ESC,
// a "}" with no open brace, or the input ending in an include name.
static void RunScan(ScanState& s) {
  for (;;) {
    if (EscapeStopsScan()) return;
    size_t length = NextToken(s.token);
    s.wordCount = 0;
    if (length == 0) return;
    unsigned char c = static_cast<unsigned char>(s.token[0]);
    Next next = Next::kStatementStart;
    if (IsIdentifierStart(c)) {
      s.declFlags = 0;
      StartDeclarators(s);
      next = ScanDeclaration(s, length);
    } else if (c == '#') {
      if (HandleDirective(s.token) == kDirectiveInputEnded) return;
    } else if (c == '}') {
      next = Next::kCloseBody;
    } else if (c == '{') {
      if (s.oldStyle) {
        // The body of an old-style definition, after its parameters'
        // declarations: a function body.
        s.oldStyle = false;
        if (On(Settings.Function)) TagName(s.oldStyleLine, s.oldStyleName);
        s.outerFlags = s.oldStyleFlags;
      } else if (s.braceDepth == 0) {
        // A block. One at file scope is no structure body and no
        // function body.
        s.outerFlags = 0;
      }
      ++s.braceDepth;
    } else if (c == '"' || c == '\'') {
      // A literal that begins a statement is passed over whole: the "'{'"
      // of "return c ? 'a' : '{';" comes after the colon that ended the
      // declaration.
      SkipLiteral(c);
    }
    // A newline, a number or other punctuation begins no statement; the
    // next token is read.
    while (next == Next::kCloseBody) next = CloseBody(s);
    if (next == Next::kEndScan) return;
  }
}

void ScanSource() {
  ScanState s;
  s.buffers[0][0] = '\0';
  s.buffers[1][0] = '\0';
  s.token = s.buffers[0];
  s.candidate = s.buffers[1];
  s.candidateLength = 0;
  s.candidateLine = 0;
  s.declFlags = 0;
  s.outerFlags = 0;
  s.braceDepth = 0;
  s.wordCount = 0;
  s.linkageBlocks = 0;
  StartDeclarators(s);
  s.oldStyle = false;
  s.oldStyleNamed = false;
  s.listedUsed = 0;
  s.oldStyleName[0] = '\0';
  s.oldStyleLine = 0;
  s.oldStyleFlags = 0;
  RunScan(s);
  // Nothing read ahead in this file may be read in another.
  PendingChar() = 0;
}
