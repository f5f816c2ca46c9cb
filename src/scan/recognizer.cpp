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
};

enum class Keyword { kNone, kStruct, kExtern, kTypedef, kAsm };

static Keyword KeywordOf(const char* token, size_t length) {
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

// Inside the body of a structure or union declared at file scope, at any
// depth.
static inline bool InStructBody(const ScanState& s) {
  return (s.outerFlags & kStructSeen) != 0 && (s.outerFlags & kParenSeen) == 0;
}

static void WriteCandidate(const ScanState& s) {
  TagName(s.candidateLine, s.candidate);
}

// At "," or ";".
static void DecideDeclaratorTag(ScanState& s) {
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

// Handles a declaration from the token in s.token (length bytes) to its
// end: kEndScan at "asm", kCloseBody when a "}" ended it.
static Next ScanDeclaration(ScanState& s, size_t length) {
  for (;;) {
    unsigned char c = static_cast<unsigned char>(s.token[0]);
    if (IsIdentifierStart(c)) {
      switch (KeywordOf(s.token, length)) {
        case Keyword::kStruct: s.declFlags |= kStructSeen; break;
        case Keyword::kExtern: s.declFlags |= kExternSeen; break;
        case Keyword::kTypedef: s.declFlags |= kTypedefSeen; break;
        case Keyword::kAsm:
          ReportAsm();
          return Next::kEndScan;
        case Keyword::kNone:
          if (!IsTypeWord(s.token, length)) {
            s.declFlags |= kNameSeen;
            s.candidateLine = CurrentFrame()->line;
            s.candidateLength = length;
            char* name = s.token;
            s.token = s.candidate;
            s.candidate = name;
          }
          break;
      }
      ++s.wordCount;
    } else if (length == 1) {
      switch (c) {
        case '(':
          if ((s.declFlags & kNameSeen) != 0) s.declFlags |= kParenSeen;
          SkipBalanced(')');
          break;
        case '[': SkipBalanced(']'); break;
        case '=': SkipBalanced('*'); break;
        case ',': DecideDeclaratorTag(s); break;
        case ';': DecideDeclaratorTag(s); return Next::kStatementStart;
        case '}':
          // The last statement of a body without its ";" (a macro call,
          // an enumeration's last constant) ends here.
          DecideDeclaratorTag(s);
          return Next::kCloseBody;
        case ':':
          if (On(Settings.Label) && (s.declFlags & kNameSeen) != 0 && s.wordCount == 1) {
            WriteCandidate(s);
          }
          return Next::kStatementStart;
        case '{':
          DecideBodyTag(s);
          ++s.braceDepth;
          return Next::kStatementStart;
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
  if (--s.braceDepth < 0) return Next::kEndScan;
  if (s.braceDepth == 0) s.declFlags = s.outerFlags;
  s.declFlags &= ~static_cast<unsigned>(kNameSeen);
  s.wordCount = 0;
  if ((s.declFlags & kStructSeen) != 0 && (s.declFlags & kParenSeen) == 0) {
    // What follows the body belongs to the declaration it opened.
    size_t length = NextToken(s.token);
    if (length != 0) return ScanDeclaration(s, length);
  }
  return Next::kStatementStart;
}

// The scan from statement start to one of its ends: the end of input, ESC,
// "asm", a "}" with no open brace, or the input ending in an include name.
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
      next = ScanDeclaration(s, length);
    } else if (c == '#') {
      if (HandleDirective(s.token) != 0) return;
    } else if (c == '}') {
      next = Next::kCloseBody;
    } else if (c == '{') {
      // A block. One at file scope (an old-style definition's body) is no
      // structure body and no function body.
      if (s.braceDepth == 0) s.outerFlags = 0;
      ++s.braceDepth;
    }
    // A newline, a number, a quote or other punctuation begins no
    // statement; the next token is read.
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
  RunScan(s);
  // Nothing read ahead in this file may be read in another.
  PendingChar() = 0;
}
