#include "scan/input.h"

#include <cstdlib>
#include <cstring>

#include "common/memory.h"
#include "common/text.h"
#include "config/settings.h"
#include "platform/platform.h"

// Reading block of a file whose size is unknown or large. Small files get a
// buffer of their own size, so that a deep include chain of small headers
// holds little memory.
static const size_t kBlockSize = 64 * 1024;
static const size_t kSmallestBuffer = 256;

static const unsigned char kCtrlZ = 0x1A;
static const unsigned char kCarriageReturn = 0x0D;

// Character classes of NextToken, one entry for every byte value.
enum : unsigned char { kSingle = 0, kBlank = 1, kWord = 2, kEnd = 3 };

struct CharClassTable {
  unsigned char of[256];
  CharClassTable() {
    for (int c = 0; c < 256; ++c) of[c] = kSingle;
    of[0x20] = of[0x09] = of[0x0B] = of[0x0C] = kBlank;  // space, tab, VT, FF
    for (int c = 'A'; c <= 'Z'; ++c) of[c] = kWord;
    for (int c = 'a'; c <= 'z'; ++c) of[c] = kWord;
    for (int c = '0'; c <= '9'; ++c) of[c] = kWord;
    of[0x5F] = kWord;  // underscore
    // Also the sentinel after the last byte of a block: no scanning loop
    // over a class runs past it.
    of[kEndOfInput] = kEnd;
  }
};
static const CharClassTable kClass;

StopTable::StopTable(const char* bytes, size_t count, bool sjisLeads) {
  for (int c = 0; c < 256; ++c) at[c] = sjisLeads && IsSjisLead(static_cast<unsigned char>(c));
  for (size_t i = 0; i < count; ++i) at[static_cast<unsigned char>(bytes[i])] = true;
  at[kEndOfInput] = true;
}

// Every byte but a blank.
struct BlankRunStops : StopTable {
  BlankRunStops() : StopTable("", 0) {
    for (int c = 0; c < 256; ++c) at[c] = kClass.of[c] != kBlank;
  }
};
static const BlankRunStops kBlankRunStops;
static const StopTable kBlockCommentStops("*/\\", 3);
static const StopTable kLineCommentStops("\n", 1);
static const StopTable kStringStops("\"\\", 2, true);
static const StopTable kCharStops("'\\", 2, true);
// Every byte: for the rare modes that have no table of their own.
struct EveryByteStops : StopTable {
  EveryByteStops() : StopTable("", 0) {
    for (bool& stop : at) stop = true;
  }
};
static const EveryByteStops kEveryByteStops;

// How SkipBalanced takes each byte straight from the block: passed over,
// counted as an opening or closing bracket, a separator that ends the
// stretch outside every bracket, or looked at by the general loop
// (comments, literals, the end of input).
enum : unsigned char { kPassOver = 0, kOpens, kCloses, kSeparates, kLook };

struct BalanceTable {
  unsigned char of[256];
  BalanceTable(const char* opens, const char* closes, const char* separates, bool nulStops) {
    for (unsigned char& kind : of) kind = kPassOver;
    for (const char* b = opens; *b != '\0'; ++b) of[static_cast<unsigned char>(*b)] = kOpens;
    for (const char* b = closes; *b != '\0'; ++b) of[static_cast<unsigned char>(*b)] = kCloses;
    for (const char* b = separates; *b != '\0'; ++b) of[static_cast<unsigned char>(*b)] = kSeparates;
    of[static_cast<unsigned char>('/')] = of[static_cast<unsigned char>('"')] = kLook;
    of[static_cast<unsigned char>('\'')] = kLook;
    if (nulStops) of[0] = kLook;
    of[kEndOfInput] = kLook;
  }
};
static const BalanceTable kParenKinds("(", ")", "", false);
static const BalanceTable kBracketKinds("[", "]", "", false);
static const BalanceTable kBraceKinds("{", "}", "", false);
static const BalanceTable kInitializerKinds("([{", ")]}", ";,", true);
// The modes that stop at their first character of a kind look at every byte.
struct LookAtEveryByte : BalanceTable {
  LookAtEveryByte() : BalanceTable("", "", "", true) {
    for (unsigned char& kind : of) kind = kLook;
  }
};
static const LookAtEveryByte kEveryByteKinds;

size_t ApplyTextMode(unsigned char* bytes, size_t length, bool& ended) {
  unsigned char* end = bytes + length;
  void* ctrlZ = std::memchr(bytes, kCtrlZ, length);
  if (ctrlZ != nullptr) {
    end = static_cast<unsigned char*>(ctrlZ);
    ended = true;
  }
  void* firstCr = std::memchr(bytes, kCarriageReturn, static_cast<size_t>(end - bytes));
  if (firstCr != nullptr) {
    unsigned char* to = static_cast<unsigned char*>(firstCr);
    for (const unsigned char* from = to; from < end; ++from) {
      *to = *from;
      to += *from != kCarriageReturn;
    }
    end = to;
  }
  return static_cast<size_t>(end - bytes);
}

// Reads the next block of the file and applies the text-mode rules to it:
// every CR dropped, the first Ctrl-Z ends the file. The block is followed
// by the sentinel 0xFF. False at the end of the file (or on a read error);
// from then on next == limit for good.
static bool Refill(SourceFrame* f) {
  while (!f->ended) {
    long n = PlatformRead(f->stream, f->buffer, f->capacity - 1);
    if (n <= 0) {
      f->ended = true;
      f->buffer[0] = kEndOfInput;
      f->next = f->limit = f->buffer;
      return false;
    }
    unsigned char* end = f->buffer + ApplyTextMode(f->buffer, static_cast<size_t>(n), f->ended);
    *end = kEndOfInput;
    f->next = f->buffer;
    f->limit = end;
    if (end > f->buffer) return true;
    // A block of nothing but CRs reads on; one that began with Ctrl-Z ends.
  }
  return false;
}

// The next byte of the frame's text without the pushback slot or the line
// count. A 0xFF byte of the file is handed out once and reading goes on
// after it; at the real end every call gives 0xFF again.
static inline unsigned char TakeByte(SourceFrame* f) {
  for (;;) {
    unsigned char c = *f->next;
    if (c != kEndOfInput || f->next < f->limit) {
      ++f->next;
      return c;
    }
    if (!Refill(f)) return kEndOfInput;
  }
}

// The byte TakeByte would give next, left unread.
static inline unsigned char PeekByte(SourceFrame* f) {
  for (;;) {
    unsigned char c = *f->next;
    if (c != kEndOfInput || f->next < f->limit) return c;
    if (!Refill(f)) return kEndOfInput;
  }
}

static inline bool HasInput(const SourceFrame* f) {
  return f != nullptr && f->stream >= 0 && f->buffer != nullptr;
}

static inline unsigned char GetChar() {
  SourceFrame* f = CurrentFrame();
  unsigned char c;
  if (PendingChar() != 0) {
    c = PendingChar();
    PendingChar() = 0;
  } else {
    if (!HasInput(f)) return kEndOfInput;
    c = TakeByte(f);
  }
  if (c == '\n' && f != nullptr) ++f->line;
  return c;
}

// The character after a slash, looked at before it is taken. The slot is
// empty here (the slash was just read), so the character lies in the block.
static inline unsigned char PeekChar() {
  if (PendingChar() != 0) return PendingChar();
  SourceFrame* f = CurrentFrame();
  return HasInput(f) ? PeekByte(f) : kEndOfInput;
}

// Takes the character PeekChar gave; it is never a newline (callers take
// only a comment's '*' or '/', or a Shift-JIS second byte).
static inline void TakePeeked() {
  if (PendingChar() != 0) {
    PendingChar() = 0;
  } else {
    SourceFrame* f = CurrentFrame();
    if (HasInput(f)) TakeByte(f);
  }
}

void SkipPlain(const StopTable& stops) {
  SourceFrame* f = CurrentFrame();
  if (PendingChar() != 0 || !HasInput(f)) return;
  const unsigned char* p = f->next;
  uint32_t lines = 0;
  for (;;) {
    unsigned char b = *p;
    if (stops.at[b]) break;
    lines += b == '\n';
    ++p;
  }
  f->next = p;
  f->line += lines;
}

bool InputOpen(SourceFrame& frame, const char* path) {
  int handle = PlatformOpenRead(path);
  if (handle < 0) return false;
  long long size = PlatformFileSize(handle);
  size_t capacity = kBlockSize;
  if (size >= 0 && static_cast<unsigned long long>(size) < kBlockSize) {
    capacity = static_cast<size_t>(size) < kSmallestBuffer ? kSmallestBuffer : static_cast<size_t>(size);
  }
  frame.stream = handle;
  PlatformOpenedPath(handle, frame.shownName);
  frame.capacity = capacity + 1;
  frame.buffer = static_cast<unsigned char*>(AllocOrDie(frame.capacity));
  frame.buffer[0] = kEndOfInput;
  frame.next = frame.limit = frame.buffer;
  frame.ended = false;
  frame.line = 1;
  return true;
}

// The handle of a frame whose whole text is in memory; no file is read.
static const int kTextInMemory = 0x7FFFFFFF;

void InputOpenText(SourceFrame& frame, unsigned char* text, size_t length) {
  text[length] = kEndOfInput;
  frame.stream = kTextInMemory;
  frame.buffer = text;
  frame.capacity = length + 1;
  frame.next = text;
  frame.limit = text + length;
  frame.ended = true;
  frame.line = 1;
}

void InputClose(SourceFrame& frame) {
  if (frame.stream == kTextInMemory) {
    // The text belongs to whoever opened the frame.
    frame.buffer = nullptr;
    frame.stream = -1;
  }
  if (frame.stream >= 0) PlatformClose(frame.stream);
  std::free(frame.buffer);
  frame.stream = -1;
  frame.buffer = nullptr;
  frame.next = frame.limit = nullptr;
  frame.capacity = 0;
  frame.ended = true;
}

unsigned char ReadChar() { return GetChar(); }

void TakeSjisTrail() {
  if (IsSjisTrail(PeekChar())) TakePeeked();
}

void UnreadChar(unsigned char c) {
  PendingChar() = c;
  if (c == '\n' && CurrentFrame() != nullptr) --CurrentFrame()->line;
}

// Reads up to and including the next newline; returns the newline, or 0xFF
// when the end of input (or a 0xFF byte) comes first.
static unsigned char SkipLineComment() {
  for (;;) {
    SkipPlain(kLineCommentStops);
    unsigned char c = GetChar();
    if (c == '\n' || c == kEndOfInput) return c;
  }
}

// What a '/' just read begins, decided on the character after it: a block
// comment, passed over, stands for ' '; with line comments on, "//" is
// passed over to its newline and stands for that newline (0xFF when the
// input ends first, or a 0xFF byte comes); anything else leaves the slash
// itself, '/'. A NUL after a slash at the start of a token would have to be
// given back with the slash returned, which cannot be done: it is taken and
// lost. After a word the slash alone is given back, and the NUL meets the
// same end when the slash is read again.
static inline unsigned char TakeSlash(bool lineComments, bool atTokenStart, bool& lineComment) {
  lineComment = false;
  unsigned char d = PeekChar();
  if (d == '*') {
    TakePeeked();
    SkipBlockComment(1);
    return ' ';
  }
  if (d == '/' && lineComments) {
    TakePeeked();
    lineComment = true;
    return SkipLineComment();
  }
  if (d == '\0' && atTokenStart) TakePeeked();
  return '/';
}

// The common tokens straight from the block, while nothing is pushed back:
// blanks, then a word and the blanks after it, or one single character.
// Whatever needs more care (a slash, the end of the block, a 0xFF byte) is
// left to the general loop, with the word read so far. Returns true when
// the token is complete.
static inline bool FastToken(SourceFrame* f, char* token, size_t& length, bool& blankAfterWord) {
  const unsigned char* p = f->next;
  while (kClass.of[*p] == kBlank) ++p;
  unsigned char c = *p;
  unsigned char cls = kClass.of[c];
  if (cls == kWord) {
    const unsigned char* start = p;
    do {
      ++p;
    } while (kClass.of[*p] == kWord);
    size_t n = static_cast<size_t>(p - start);
    // A word longer than a token is cut, the rest of its run dropped.
    length = n < kTokenSize - 1 ? n : kTokenSize - 1;
    std::memcpy(token, start, length);
    if (*p == kEndOfInput) {
      f->next = p;  // the word may go on in the next block
      return false;
    }
    const unsigned char* afterWord = p;
    while (kClass.of[*p] == kBlank) ++p;
    blankAfterWord = p != afterWord;
    c = *p;
    if (c == '/' || c == kEndOfInput) {
      f->next = p;
      return false;
    }
    // The next word or single character begins the next token; a NUL
    // cannot be given back and is dropped.
    f->next = c == '\0' ? p + 1 : p;
    return true;
  }
  if (cls == kSingle && c != '/') {
    f->next = p + 1;
    if (c == '\n') ++f->line;
    if (c != '\0') token[length++] = static_cast<char>(c);
    return true;
  }
  f->next = p;
  return false;
}

size_t NextToken(char* token) {
  SourceFrame* f = CurrentFrame();
  if (!HasInput(f)) return 0;
  size_t length = 0;
  bool blankAfterWord = false;
  if (PendingChar() == 0 && FastToken(f, token, length, blankAfterWord)) {
    token[length] = '\0';
    return length;
  }
  const bool lineComments = Settings.CommentBCPL == 1;
  unsigned char c = GetChar();
  while (c != kEndOfInput) {
    // Few characters that reach this loop are slashes: the hint keeps the
    // comment handling off its straight path.
    if (__builtin_expect(c == '/', 0)) {
      bool lineComment;
      c = TakeSlash(lineComments, length == 0, lineComment);
      if (c == kEndOfInput) break;
    }
    unsigned char cls = kClass.of[c];
    if (cls == kBlank) {
      if (length != 0) blankAfterWord = true;
      SkipPlain(kBlankRunStops);
    } else if (cls == kWord) {
      if (blankAfterWord) {
        UnreadChar(c);
        break;
      }
      if (length < kTokenSize - 1) token[length++] = static_cast<char>(c);
      // The rest of the run straight from the block; the sentinel ends it.
      // A word longer than a token is cut, the rest of its run dropped.
      const unsigned char* p = f->next;
      if (PendingChar() == 0) {
        while (kClass.of[*p] == kWord) {
          if (length < kTokenSize - 1) token[length++] = static_cast<char>(*p);
          ++p;
        }
        f->next = p;
      }
    } else {
      if (length == 0) {
        // A NUL taken as the token's one character leaves it empty.
        if (c != '\0') token[length++] = static_cast<char>(c);
      } else {
        UnreadChar(c);
      }
      break;
    }
    c = GetChar();
  }
  token[length] = '\0';
  return length;
}

void SkipBlockComment(int depth) {
  const bool nest = Settings.CommentNest == 1;
  long long open = depth;
  unsigned char prev = 0;
  for (;;) {
    unsigned char cur = GetChar();
    if (cur == kEndOfInput) return;
    if (prev == '*' && cur == '/') {
      if (--open <= 0) return;
      cur = ' ';
    } else if (nest && prev == '/' && cur == '*') {
      ++open;
      cur = ' ';
    } else if (cur == '\\') {
      GetChar();
    }
    prev = cur;
    const SourceFrame* f = CurrentFrame();
    if (PendingChar() == 0 && HasInput(f) && !kBlockCommentStops.at[*f->next]) {
      SkipPlain(kBlockCommentStops);
      prev = ' ';
    }
  }
}

void SkipLiteral(unsigned char quote) {
  const StopTable& stops = quote == '"' ? kStringStops : quote == '\'' ? kCharStops : kEveryByteStops;
  for (;;) {
    SkipPlain(stops);
    unsigned char c = GetChar();
    if (c == quote || c == kEndOfInput) return;
    // The byte after a backslash, or a Shift-JIS second byte, is never
    // the closing quote.
    if (c == '\\' || (IsSjisLead(c) && IsSjisTrail(PeekChar()))) GetChar();
  }
}

// Passes over the bytes of the block that need no closer look, counting
// brackets into depth. A closer or separator at depth 0, and whatever the
// kinds say to look at, is left to the caller.
static void PassBalanced(const BalanceTable& kinds, long long& depth) {
  SourceFrame* f = CurrentFrame();
  if (PendingChar() != 0 || !HasInput(f)) return;
  const unsigned char* p = f->next;
  uint32_t lines = 0;
  long long open = depth;
  for (;; ++p) {
    unsigned char b = *p;
    unsigned char kind = kinds.of[b];
    if (kind == kPassOver) {
      lines += b == '\n';
    } else if (kind == kOpens) {
      ++open;
    } else if (kind == kLook || open == 0) {
      break;
    } else if (kind == kCloses) {
      --open;
    }
  }
  depth = open;
  f->next = p;
  f->line += lines;
}

// How SkipBalanced passes over one kind of stretch.
struct BalanceMode {
  unsigned char stop;  // the closer, NUL in the initializer mode
  unsigned char open;  // the opener, NUL when brackets are not counted
  bool initializer;
  const BalanceTable* kinds;
};

static inline BalanceMode ModeOf(char close) {
  switch (static_cast<unsigned char>(close)) {
    case ')': return {')', '(', false, &kParenKinds};
    case ']': return {']', '[', false, &kBracketKinds};
    case '}': return {'}', '{', false, &kBraceKinds};
    case '*': return {'*', 0, true, &kInitializerKinds};
    default: return {static_cast<unsigned char>(close), 0, false, &kEveryByteKinds};
  }
}

// The loop of SkipBalanced from c, a character already read, at bracket
// depth depth. testSlash false: c came right after a line comment and opens
// no comment.
static void BalanceFrom(const BalanceMode& m, unsigned char c, long long depth, bool testSlash) {
  const bool lineComments = Settings.CommentBCPL == 1;
  while (c != kEndOfInput) {
    if (c == '/' && testSlash) {
      bool lineComment;
      c = TakeSlash(lineComments, true, lineComment);
      // The character after a line comment's newline is not itself tested
      // for the start of another comment.
      if (lineComment) c = GetChar();
    }
    testSlash = true;
    if (c == '"' || c == '\'') {
      SkipLiteral(c);
    } else if (m.initializer) {
      // Every kind of bracket nests; a closer with no opener belongs to
      // the text around the initializer (a "}" after a missing ";"). A NUL
      // outside every bracket ends it; inside one it is text like any other.
      if (c == '(' || c == '[' || c == '{') {
        ++depth;
      } else if (c == ')' || c == ']' || c == '}') {
        if (depth == 0) break;
        --depth;
      } else if ((c == ';' || c == ',' || c == '\0') && depth == 0) {
        break;
      }
    } else {
      if (c == m.stop && depth == 0) break;
      if (m.open != 0) {
        if (c == m.open) {
          ++depth;
        } else if (c == m.stop) {
          --depth;
        }
      }
    }
    PassBalanced(*m.kinds, depth);
    c = GetChar();
  }
  UnreadChar(c);
}

static const BalanceMode kParenMode = {')', '(', false, &kParenKinds};

void SkipBalanced(char close) {
  const BalanceMode m = ModeOf(close);
  long long depth = 0;
  PassBalanced(*m.kinds, depth);
  BalanceFrom(m, GetChar(), depth, true);
}

// Passes over blanks, newlines and comments inside a parenthesized
// stretch, from c (read, not yet looked at), as SkipBalanced does, and
// returns the first other character. untested: that character came right
// after a line comment's newline, where SkipBalanced opens no comment (it
// matters only to a '/', which no caller takes for part of what it looks
// for).
static unsigned char PassListSpace(unsigned char c, bool& untested) {
  const bool lineComments = Settings.CommentBCPL == 1;
  bool test = true;
  for (;; c = GetChar()) {
    if (c == '/' && test) {
      bool lineComment;
      c = TakeSlash(lineComments, true, lineComment);
      if (lineComment) {
        if (c == kEndOfInput) break;
        test = false;
        continue;
      }
    }
    if (c != '\n' && kClass.of[c] != kBlank) break;
    test = true;
  }
  untested = !test;
  return c;
}

// Reads the word that begins with c (read) into word, cut at a token's
// length; c is left the character after it, read.
static size_t ReadListWord(unsigned char& c, char* word) {
  size_t n = 0;
  while (kClass.of[c] == kWord) {
    if (n < kTokenSize - 1) word[n++] = static_cast<char>(c);
    c = GetChar();
  }
  word[n] = '\0';
  return n;
}

// What a look straight into the block found: the answer, with the block
// read up to where the answer lies (kYes), or up to a point from which
// SkipBalanced(')') passes over the rest as it would have passed over the
// whole (kNo: all before it is blanks, newlines, words and commas); or
// nothing read, for the general loop to decide (kUnsure: a comment, a
// pushed-back character, the end of the block).
enum class Quick { kYes, kNo, kUnsure };

static inline bool IsListBlank(unsigned char b) { return kClass.of[b] == kBlank || b == '\n'; }

static Quick QuickNameList(char* names, size_t room, size_t& used) {
  SourceFrame* f = CurrentFrame();
  if (PendingChar() != 0 || !HasInput(f)) return Quick::kUnsure;
  const unsigned char* p = f->next;
  uint32_t lines = 0;
  bool fits = true;
  used = 0;
  for (;;) {
    while (IsListBlank(*p)) lines += *p++ == '\n';
    if (*p == '/' || *p == kEndOfInput) return Quick::kUnsure;
    if (!IsIdentifierStart(*p)) break;
    const unsigned char* start = p;
    while (kClass.of[*p] == kWord) ++p;
    if (*p == kEndOfInput) return Quick::kUnsure;
    size_t n = static_cast<size_t>(p - start);
    if (n > kTokenSize - 1) n = kTokenSize - 1;
    if (fits && n + 1 <= room - used) {
      std::memcpy(names + used, start, n);
      names[used + n] = '\0';
      used += n + 1;
    } else {
      fits = false;
    }
    while (IsListBlank(*p)) lines += *p++ == '\n';
    if (*p == '/' || *p == kEndOfInput) return Quick::kUnsure;
    if (*p == ')') {
      f->next = p;
      f->line += lines;
      return fits ? Quick::kYes : Quick::kNo;
    }
    if (*p != ',') break;
    ++p;
  }
  f->next = p;
  f->line += lines;
  return Quick::kNo;
}

bool SkipNameList(char* names, size_t room, size_t& used) {
  switch (QuickNameList(names, room, used)) {
    case Quick::kYes: return true;
    case Quick::kNo:
      SkipBalanced(')');
      return false;
    case Quick::kUnsure: break;
  }
  used = 0;
  bool fits = true;
  bool untested = false;
  unsigned char c = GetChar();
  for (;;) {
    c = PassListSpace(c, untested);
    if (!IsIdentifierStart(c)) break;
    char word[kTokenSize];
    size_t n = ReadListWord(c, word);
    if (fits && n + 1 <= room - used) {
      std::memcpy(names + used, word, n + 1);
      used += n + 1;
    } else {
      fits = false;
    }
    c = PassListSpace(c, untested);
    if (c == ')') {
      UnreadChar(c);
      return fits;
    }
    if (c != ',') break;
    c = GetChar();
  }
  // Not a list of names: the rest is passed over as SkipBalanced would.
  BalanceFrom(kParenMode, c, 0, !untested);
  return false;
}

static Quick QuickPointer(bool (*passOver)(const char* word, size_t length)) {
  SourceFrame* f = CurrentFrame();
  if (PendingChar() != 0 || !HasInput(f)) return Quick::kUnsure;
  const unsigned char* p = f->next;
  uint32_t lines = 0;
  for (;;) {
    while (IsListBlank(*p)) lines += *p++ == '\n';
    if (*p == '/' || *p == kEndOfInput) return Quick::kUnsure;
    if (*p == '*') {
      f->next = p;
      f->line += lines;
      return Quick::kYes;
    }
    if (!IsIdentifierStart(*p)) break;
    const unsigned char* start = p;
    while (kClass.of[*p] == kWord) ++p;
    if (*p == kEndOfInput) return Quick::kUnsure;
    if (!passOver(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start))) break;
  }
  f->next = p;
  f->line += lines;
  return Quick::kNo;
}

bool PointerFollows(bool (*passOver)(const char* word, size_t length)) {
  switch (QuickPointer(passOver)) {
    case Quick::kYes: return true;
    case Quick::kNo:
      SkipBalanced(')');
      return false;
    case Quick::kUnsure: break;
  }
  bool untested = false;
  unsigned char c = GetChar();
  for (;;) {
    c = PassListSpace(c, untested);
    if (c == '*') {
      UnreadChar(c);
      return true;
    }
    if (!IsIdentifierStart(c)) break;
    char word[kTokenSize];
    size_t n = ReadListWord(c, word);
    untested = false;  // the character after a word is looked at as any other
    if (!passOver(word, n)) break;
  }
  BalanceFrom(kParenMode, c, 0, !untested);
  return false;
}

void SkipRestOfLine() { SkipLineComment(); }

void DropIfNext(unsigned char c) {
  if (PeekChar() == c) TakePeeked();
}

unsigned char TakeCommentAfterSlash(bool lineComments) {
  unsigned char d = PeekChar();
  if (d == '*') {
    TakePeeked();
    SkipBlockComment(1);
    return '*';
  }
  if (d == '/' && lineComments) {
    TakePeeked();
    return '/';
  }
  return 0;
}

void SkipAsmBlock() {
  long long depth = 0;
  for (;;) {
    unsigned char c = GetChar();
    switch (c) {
      case kEndOfInput:
        UnreadChar(c);
        return;
      case '{': ++depth; break;
      case '}':
        if (depth == 0) return;
        --depth;
        break;
      case ';':
        // An assembler comment.
        if (SkipLineComment() == kEndOfInput) {
          UnreadChar(kEndOfInput);
          return;
        }
        break;
      case '"':
      case '\'': {
        // An assembler literal has no escapes and ends with its line.
        unsigned char quote = c;
        do {
          c = GetChar();
        } while (c != quote && c != '\n' && c != kEndOfInput);
        if (c == kEndOfInput) {
          UnreadChar(c);
          return;
        }
        break;
      }
      default: break;
    }
  }
}
