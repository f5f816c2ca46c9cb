// Character input with one character of pushback and line counting, and the
// tokens of the scan: words, single characters, and the empty token at the
// end of input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/thread_block.h"

// The record of one file being scanned, made by ProcessSourceFile for the
// length of its call. The fields after line belong to the buffered reading.
struct SourceFrame {
  SourceFrame* outer;   // the including file's frame, or none
  int stream;           // the open file, or -1
  const char* name;     // the path as passed to ProcessSourceFile (borrowed); every
                        // comparison and the directory of a quoted include use it
  uint32_t line;        // line of the reading position, from 1; 32 bits so no file wraps it
  std::string shownName;  // the path the file was opened under, as the host spells
                          // it: what the console line and the tags file show

  unsigned char* buffer;       // the file's text after the text-mode rules, off the stack
  size_t capacity;             // bytes of buffer, the end-of-block sentinel included
  const unsigned char* next;   // next character to hand out
  const unsigned char* limit;  // the sentinel 0xFF after the last character read
  bool ended;                  // the end of the file (or Ctrl-Z, or an error) was met
};

struct Speculation;

// What a thread that scans keeps of its own, in its thread block (zeroed
// when the thread starts).
struct ScanThreadState {
  // The innermost file being scanned, or none between files. Pushed and
  // popped by ProcessSourceFile.
  SourceFrame* frame;
  // The recording of a scan ahead of its turn (scan/shared_state.h); none
  // while the scan runs for real.
  Speculation* speculation;
  // The program's one pushed-back character; 0 means empty. Written by
  // UnreadChar, emptied by ScanSource at the end of every scan.
  unsigned char pendingChar;
};
static_assert(sizeof(ScanThreadState) <= kThreadBlockBytes, "the state fits the thread block");
static_assert(std::is_trivial<ScanThreadState>::value, "a zeroed block is a state with nothing set");

inline ScanThreadState& ThisScanThread() {
  return *static_cast<ScanThreadState*>(PlatformThreadBlock());
}

inline SourceFrame*& CurrentFrame() { return ThisScanThread().frame; }

// The end of input, also a 0xFF byte in the file.
constexpr unsigned char kEndOfInput = 0xFF;

// Room of a token buffer: 127 characters and the zero.
constexpr size_t kTokenSize = 128;

// True for the bytes that begin an identifier: an ASCII letter or '_'. A
// word beginning with a digit is a number.
inline bool IsIdentifierStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

inline unsigned char& PendingChar() { return ThisScanThread().pendingChar; }

// Opens path as the input of frame (a regular file only), gives it its
// reading buffer on the heap (a small file's own size, else one block) and
// sets its line to 1. False when the file cannot be opened. The file is read
// as text: every CR is dropped and the first Ctrl-Z ends it.
bool InputOpen(SourceFrame& frame, const char* path);

// The text-mode rules applied to length bytes in place: every CR dropped,
// and the first Ctrl-Z ends the text (ended is then set). Returns the
// length left.
size_t ApplyTextMode(unsigned char* bytes, size_t length, bool& ended);

// Makes the whole text of a file, already under the text-mode rules, the
// input of frame, with its line at 1. text[length] must be room for the
// end-of-input sentinel; the text stays the caller's (InputClose leaves it).
void InputOpenText(SourceFrame& frame, unsigned char* text, size_t length);

// Closes the file of frame and releases its buffer.
void InputClose(SourceFrame& frame);

// The next character of CurrentFrame (the pushed-back one first); a newline
// adds 1 to the line. kEndOfInput at its end, for ever; a 0xFF byte of the
// file also reads as kEndOfInput, once, and reading goes on after it.
unsigned char ReadChar();

// Gives c back, replacing any character pushed back before: the next
// ReadChar returns it. A newline takes 1 from the line. A NUL cannot be
// given back: the slot is left empty.
void UnreadChar(unsigned char c);

// Reads the next token into token (kTokenSize bytes) and returns its length;
// the empty token (length 0) is the end of input. Returns 0 and leaves the
// buffer as it was when CurrentFrame has no open stream. Blanks and
// comments before a token, and after a word, are passed over. A word longer
// than 127 characters is cut, the rest of its run dropped.
size_t NextToken(char* token);

// Called after a Shift-JIS lead byte was read: takes the next character too
// when the two are one double-byte character, else leaves it to be read as
// usual (a lead byte before a quote or a newline is a character of its own).
void TakeSjisTrail();

// Passes over the rest of a block comment; called after "/*" with depth 1.
void SkipBlockComment(int depth);

// A set of bytes at which a loop passing over text must stop and look; the
// end-of-input byte 0xFF is always in it.
struct StopTable {
  bool at[256];
  StopTable(const char* bytes, size_t count, bool sjisLeads = false);
};

// Passes over the characters of CurrentFrame up to the next one in stops,
// which is left unread, counting newlines as ReadChar does. Does nothing
// while a character is pushed back. For the hot loops: each byte passed
// over is one the caller would only have read and dropped.
void SkipPlain(const StopTable& stops);

// Passes over the rest of a character or string literal whose opening
// quote was just read, up to and including the closing quote or to the end
// of input. A backslash hides the byte after it, and so does a Shift-JIS
// lead byte when that byte can close a double-byte character.
void SkipLiteral(unsigned char quote);

// Passes over a bracketed stretch (close ')', ']' or '}'), or an initializer
// (close '*': up to a ',' or ';' outside every bracket, or a closing bracket
// that opened before it), leaving the stopping character pushed back.
void SkipBalanced(char close);

// Passes over a parenthesized stretch whose "(" was just read as
// SkipBalanced(')') does, and tells whether it held one or more
// identifiers separated by commas and nothing else (blanks, newlines and
// comments aside). The identifiers are stored in names, each followed by a
// NUL, cut at a token's length; used is the bytes stored. False, also,
// when they do not all fit in room. The ")" is left to be read.
bool SkipNameList(char* names, size_t room, size_t& used);

// After a "(": true when a "*" comes next, blanks, newlines, comments and
// the words passOver accepts aside; the "*" is left to be read, the words
// before it are gone. Otherwise the stretch is passed over as
// SkipBalanced(')') does, its ")" left to be read.
bool PointerFollows(bool (*passOver)(const char* word, size_t length));

// Reads up to and including the next newline, or to the end of input.
void SkipRestOfLine();

// Takes the next character when it is c (never a newline); else reads
// nothing.
void DropIfNext(unsigned char c);

// After a '/': when a '*' follows, passes over the block comment and
// returns '*'; when lineComments is set and a '/' follows, takes it and
// returns '/'; otherwise reads nothing and returns 0.
unsigned char TakeCommentAfterSlash(bool lineComments);

// Passes over an assembler block whose "{" was just read, up to and
// including its own "}": braces are counted, a ";" begins a comment that
// runs to the end of its line, and a quote a literal that ends at the same
// quote or with its line. Nothing else is looked at.
void SkipAsmBlock();
