#include "scan/directives.h"

#include <cstring>
#include <string>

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

// The included frame borrows path until ProcessSourceFile
// returns; the second path is built only after the first call is over.
void FollowInclude(const char* includer, const char* name, bool quoted) {
  std::string path;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (IncludePath(includer, name, quoted, attempt, path) && ProcessSourceFile(path.c_str()) != 0) return;
  }
}

// "#include" after its name. Returns 1 when the input ended in the operand.
static int HandleInclude(char* token) {
  if (Settings.Include != 1) {
    SkipDirectiveLine();
    return 0;
  }
  size_t length = NextToken(token);
  if (length == 0) return 1;
  if (token[0] == '\n') return 0;  // no operand: the directive has ended
  unsigned char closer;
  if (token[0] == '"') {
    closer = '"';
  } else if (token[0] == '<') {
    closer = '>';
  } else {
    SkipDirectiveLine();
    return 0;
  }
  // The name runs to its closing character, newlines and all. One longer
  // than a token opens nothing, nor one holding a NUL: a cut name could
  // name another file.
  size_t nameLength = 0;
  bool unusable = false;
  for (;;) {
    unsigned char c = ReadChar();
    if (c == kEndOfInput) return 1;
    if (c == closer) break;
    if (c == '\0' || nameLength == kTokenSize - 1) {
      unusable = true;
    } else {
      token[nameLength++] = static_cast<char>(c);
    }
  }
  token[nameLength] = '\0';
  if (!unusable) {
    IncludeNamed(token, closer == '"');
  }
  SkipDirectiveLine();
  return 0;
}

int HandleDirective(char* token) {
  size_t length = NextToken(token);
  if (length == 0 || token[0] == '\n') return 0;
  if (IsToken(token, length, "define")) {
    length = NextToken(token);
    if (length == 0 || token[0] == '\n') return 0;
    // Only an identifier names a macro: "#define 16" or "#define (x)" would
    // otherwise write a tag for a number or a bracket.
    if (!IsIdentifierStart(static_cast<unsigned char>(token[0]))) {
      SkipDirectiveLine();
      return 0;
    }
    // The name becomes a type word and is tagged; the two are independent,
    // and the tag's work hides the wait for the type words' index.
    uint32_t hash = PrepareTypeWord(token, length);
    if (Settings.Define == 1) TagName(CurrentFrame()->line, token);
    AddTypeWord(token, length, hash);
    SkipDirectiveLine();
    return 0;
  }
  if (IsToken(token, length, "include")) return HandleInclude(token);
  SkipDirectiveLine();
  return 0;
}

// The characters of a directive line that do more than end a continuation
// mark.
static const StopTable kDirectiveStops("\n\\", 2, true);

void SkipDirectiveLine() {
  bool continued = false;
  for (;;) {
    unsigned char c = ReadChar();
    if (c == kEndOfInput) return;
    if (c == '\n') {
      if (!continued) return;
      continued = false;
    } else if (c == '\\') {
      continued = true;
    } else {
      // A double-byte character is one character, never a backslash; a lead
      // byte before a newline is a character of its own.
      if (IsSjisLead(c)) TakeSjisTrail();
      continued = false;
      SkipPlain(kDirectiveStops);
    }
  }
}
