/*
 * Turns a template and its arguments into console writes, piece by piece, with no assembled
 * message in memory. Both public functions hand their argument list to WriteFormatted, which sends
 * literal stretches and numbers as text and %s arguments as names. ReportError adds the prefix and
 * line break and then flushes; ConsolePrint leaves flushing to others.
 */
#include "common/report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/messages.h"
#include "common/text.h"
#include "platform/platform.h"

// Writes templ with its arguments: the template's own text in the console's
// encoding, %s arguments byte for byte. Allocates nothing, so that the
// out-of-memory message can use it.
static void WriteFormatted(const char* templ, va_list args) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(templ);
  // run marks the first template byte not yet written; literal bytes gather from there until a
  // conversion or the end.
  const unsigned char* run = p;
  while (*p != '\0') {
    if (IsSjisPair(p[0], p[1])) {
      p += 2;
      continue;
    }
    // A '%' that ends the template has no conversion letter and stays literal text.
    if (*p != '%' || p[1] == '\0') {
      ++p;
      continue;
    }
    if (p > run) ConsoleWriteText(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
    char conversion = static_cast<char>(p[1]);
    p += 2;
    run = p;
    if (conversion == 's') {
      const char* name = va_arg(args, const char*);
      ConsoleWriteName(name, std::strlen(name));
    } else if (conversion == 'd' || conversion == 'u') {
      char digits[24];
      int n = conversion == 'd' ? std::snprintf(digits, sizeof digits, "%d", va_arg(args, int))
                                : std::snprintf(digits, sizeof digits, "%u", va_arg(args, unsigned));
      ConsoleWriteText(digits, static_cast<size_t>(n));
    } else {
      // An unknown conversion, "%%" included, is written as its two characters and takes no
      // argument.
      ConsoleWriteText(reinterpret_cast<const char*>(p - 2), 2);
    }
  }
  if (p > run) ConsoleWriteText(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
}

void ReportError(const char* templ, ...) {
  static const char kPrefix[] = "Error : ";
  ConsoleWriteText(kPrefix, sizeof kPrefix - 1);
  va_list args;
  va_start(args, templ);
  WriteFormatted(templ, args);
  va_end(args);
  ConsoleWriteText("\n", 1);
  ConsoleFlush();
}

void ConsolePrint(const char* templ, ...) {
  va_list args;
  va_start(args, templ);
  WriteFormatted(templ, args);
  va_end(args);
}
