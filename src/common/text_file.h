// Reading the system's small text files (profile, list and response files)
// in pieces, with the text-mode rules applied by the system itself: every
// carriage return is dropped and the first Ctrl-Z ends the file.
#pragma once

#include <cstddef>

// Room a piece needs: 254 characters, a line feed case aside, and the zero.
constexpr size_t kPieceBufferSize = 256;
constexpr size_t kPieceLength = 254;

struct TextFile {
  int handle = -1;
  unsigned char buffer[4096];
  size_t position = 0;
  size_t length = 0;
  bool ended = false;
};

// Opens a regular file for reading. False when it cannot be opened.
bool TextFileOpen(TextFile& file, const char* path);

// Opens a file the user named (a response file), which may also be a pipe
// or a terminal, read to its end. False when it cannot be opened.
bool TextFileOpenStream(TextFile& file, const char* path);

// Reads the next piece into piece (kPieceBufferSize bytes): the characters
// up to and including the next line feed, but at most kPieceLength of them,
// zero-terminated. False at the end of the file (or on a read error) when
// no character was read.
bool TextFileReadPiece(TextFile& file, char* piece);

void TextFileClose(TextFile& file);
