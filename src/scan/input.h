// Character input with one character of pushback and line counting, and the
// tokens of the scan: words, single characters, and the empty token at the
// end of input.
#pragma once

#include <cstddef>

#include "scan/source_file.h"

// The end of input, also a 0xFF byte in the file.
constexpr unsigned char kEndOfInput = 0xFF;

// Room of a token buffer: 127 characters and the zero.
constexpr size_t kTokenSize = 128;

// The program's one pushed-back character; 0 means empty.
extern unsigned char PendingChar;

// Opens path as the input of frame (a regular file only) and gives it its
// reading buffer. False when the file cannot be opened.
bool InputOpen(SourceFrame& frame, const char* path);

// Closes the file of frame and releases its buffer.
void InputClose(SourceFrame& frame);

// The next character of CurrentFrame; kEndOfInput at its end.
unsigned char ReadChar();

// Gives c back: the next ReadChar returns it. A NUL cannot be given back.
void UnreadChar(unsigned char c);

// Reads the next token into token (kTokenSize bytes) and returns its length;
// the empty token (length 0) is the end of input. Returns 0 and leaves the
// buffer as it was when CurrentFrame has no open stream.
size_t NextToken(char* token);

// Passes over the rest of a block comment; called after "/*" with depth 1.
void SkipBlockComment(int depth);

// Passes over a bracketed stretch (close ')', ']' or '}'), or an initializer
// (close '*': up to a ',' or ';'), leaving the stopping character pushed back.
void SkipBalanced(char close);
