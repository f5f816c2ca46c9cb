#include "scan/directives.h"

#include <cstring>
#include <string>

#include "common/split_path.h"
#include "common/text.h"
#include "config/settings.h"
#include "output/tag_writer.h"
#include "platform/platform.h"
#include "scan/input.h"
#include "scan/shared_state.h"
#include "scan/source_file.h"
#include "targets/name_list.h"

static bool IsToken(const char* token, size_t length, const char* word) {
  size_t n = std::strlen(word);
  return length == n && std::memcmp(token, word, n) == 0;
}

// Opens the path when it fits the host's limit; a longer path is not cut,
// since a cut path could name another file: it counts as not opened.
static int ProcessIfFits(const std::string& path) {
  if (path.size() >= HostPathLimits().path) return 0;
  return ProcessSourceFile(path.c_str());
}

// The included frame borrows path until ProcessSourceFile
// returns; the second path is built only after the first call is over.
void FollowInclude(const char* includer, const char* name, bool quoted) {
  std::string path;
  int found = 0;
  if (quoted) {
    PathParts parts;
    SplitPath(includer, parts);
    path = parts.drive;
    path += parts.directory;
    path += name;
    found = ProcessIfFits(path);
  }
  if (!quoted || found == 0) {
    path = Settings.IncludeDir != nullptr ? Settings.IncludeDir : "";
    path += name;
    ProcessIfFits(path);
  }
}

// "#include" after its name. Returns 1 when the input ended in the operand.
static int HandleInclude(char* token) {
  if (Settings.Include != 1) {
    SkipDirectiveLine();
    return kDirectiveDone;
  }
  size_t length = NextToken(token);
  if (length == 0) return kDirectiveInputEnded;
  if (token[0] == '\n') return kDirectiveDone;  // no operand: the directive has ended
  unsigned char closer;
  if (token[0] == '"') {
    closer = '"';
  } else if (token[0] == '<') {
    closer = '>';
  } else {
    SkipDirectiveLine();
    return kDirectiveDone;
  }
  // The name runs to its closing character, newlines and all. One longer
  // than a token opens nothing, nor one holding a NUL: a cut name could
  // name another file.
  size_t nameLength = 0;
  bool unusable = false;
  for (;;) {
    unsigned char c = ReadChar();
    if (c == kEndOfInput) return kDirectiveInputEnded;
    if (c == closer) break;
    if (c == '\0' || nameLength == kTokenSize - 1) {
      unusable = true;
    } else {
      token[nameLength++] = static_cast<char>(c);
    }
  }
  token[nameLength] = '\0';
  if (!unusable) {
    Speculation* s = CurrentSpeculation();
    if (s != nullptr) {
      ScanAheadHooks.include(s, token, closer == '"');
    } else {
      FollowInclude(CurrentFrame()->name, token, closer == '"');
    }
  }
  SkipDirectiveLine();
  return kDirectiveDone;
}

int HandleDirective(char* token) {
  size_t length = NextToken(token);
  if (length == 0 || token[0] == '\n') return kDirectiveDone;
  if (IsToken(token, length, "define")) {
    length = NextToken(token);
    if (length == 0 || token[0] == '\n') return kDirectiveDone;
    // Only an identifier names a macro: "#define 16" or "#define (x)" would
    // otherwise write a tag for a number or a bracket.
    if (!IsIdentifierStart(static_cast<unsigned char>(token[0]))) {
      SkipDirectiveLine();
      return kDirectiveDone;
    }
    // The name becomes a type word and is tagged; the two are independent,
    // and the tag's work hides the wait for the type words' index.
    uint32_t hash = PrepareTypeWord(token, length);
    if (Settings.Define == 1) TagName(CurrentFrame()->line, token);
    AddTypeWord(token, length, hash);
    SkipDirectiveLine();
    return kDirectiveDone;
  }
  if (IsToken(token, length, "include")) return HandleInclude(token);
  SkipDirectiveLine();
  if (IsToken(token, length, "else") || IsToken(token, length, "elif")) return kDirectiveElse;
  return kDirectiveDone;
}

// The characters of a directive line that do more than end a continuation
// mark: in its text, after "//" (with line comments on), and in a literal.
static const StopTable kDirectiveStops("\n\\/\"'", 5, true);
static const StopTable kPlainLineStops("\n\\", 2, true);
static const StopTable kLineStringStops("\n\\\"", 3, true);
static const StopTable kLineCharStops("\n\\'", 3, true);

// The rest of a literal on a directive line, whose quote was just read: up
// to the same quote, or to the newline that ends the line. A backslash
// hides the next character (a newline after it continues the line), and a
// double-byte character is one. True when the line ended in it.
static bool SkipLineLiteral(unsigned char quote) {
  const StopTable& stops = quote == '"' ? kLineStringStops : kLineCharStops;
  for (;;) {
    SkipPlain(stops);
    unsigned char c = ReadChar();
    if (c == quote) return false;
    if (c == '\n' || c == kEndOfInput) return true;
    if (c == '\\') {
      if (ReadChar() == kEndOfInput) return true;
    } else if (IsSjisLead(c)) {
      TakeSjisTrail();
    }
  }
}

void SkipDirectiveLine() {
  const bool lineComments = Settings.CommentBCPL == 1;
  bool continued = false;
  // After "//" the rest of the line is plain text: no comment or literal
  // begins in it.
  bool plain = false;
  for (;;) {
    unsigned char c = ReadChar();
    if (c == kEndOfInput) return;
    if (c == '\n') {
      if (!continued) return;
      continued = false;
      continue;
    }
    if (c == '\\') {
      continued = true;
      continue;
    }
    continued = false;
    if (!plain) {
      if (c == '/') {
        // A block comment is passed over whole, whatever lines it spans.
        if (TakeCommentAfterSlash(lineComments) == '/') plain = true;
        continue;
      }
      if (c == '"' || c == '\'') {
        if (SkipLineLiteral(c)) return;
        continue;
      }
    }
    // A double-byte character is one character, never a backslash; a lead
    // byte before a newline is a character of its own.
    if (IsSjisLead(c)) TakeSjisTrail();
    SkipPlain(plain ? kPlainLineStops : kDirectiveStops);
  }
}

static bool IsLineBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

void SkipConditionalBranch() {
  long long nested = 0;
  for (;;) {
    // At the start of a line.
    unsigned char c = ReadChar();
    while (IsLineBlank(c)) c = ReadChar();
    if (c == kEndOfInput) return;
    if (c == '#') {
      c = ReadChar();
      while (IsLineBlank(c)) c = ReadChar();
      char word[8];
      size_t length = 0;
      while (IsIdentifierStart(c) || (c >= '0' && c <= '9')) {
        if (length < sizeof word) word[length++] = static_cast<char>(c);
        c = ReadChar();
      }
      if (IsToken(word, length, "if") || IsToken(word, length, "ifdef") || IsToken(word, length, "ifndef")) {
        ++nested;
      } else if (IsToken(word, length, "endif")) {
        if (nested == 0) {
          // The closing line itself is a directive line.
          if (c == '\n' || c == kEndOfInput) return;
          UnreadChar(c);
          SkipDirectiveLine();
          return;
        }
        --nested;
      }
    }
    if (c == kEndOfInput) return;
    if (c != '\n') SkipRestOfLine();
  }
}
