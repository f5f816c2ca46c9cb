/*
 * Delivers a file in pieces through a block buffer kept in TextFile. Opening resets that state;
 * TextFileReadPiece then draws filtered bytes from NextByte, which refills the buffer once
 * position reaches length.
 */
#include "common/text_file.h"

#include "platform/platform.h"

static bool Begin(TextFile& file, int handle) {
  file.handle = handle;
  file.position = 0;
  file.length = 0;
  file.ended = false;
  return file.handle >= 0;
}

bool TextFileOpen(TextFile& file, const char* path) { return Begin(file, PlatformOpenRead(path)); }

bool TextFileOpenStream(TextFile& file, const char* path) { return Begin(file, PlatformOpenStream(path)); }

// The next byte after the text-mode rules, or -1 at the end.
static int NextByte(TextFile& file) {
  for (;;) {
    if (file.ended) return -1;
    if (file.position == file.length) {
      long got = PlatformRead(file.handle, file.buffer, sizeof file.buffer);
      if (got <= 0) {
        // The end is remembered, so later calls return -1 without reading the handle again.
        file.ended = true;
        return -1;
      }
      file.position = 0;
      file.length = static_cast<size_t>(got);
    }
    unsigned char c = file.buffer[file.position++];
    if (c == '\r') continue;
    if (c == 0x1A) {
      file.ended = true;
      return -1;
    }
    return c;
  }
}

bool TextFileReadPiece(TextFile& file, char* piece) {
  size_t n = 0;
  // A line of 254 characters fills one piece without its line feed; the next piece is the line
  // feed alone.
  while (n < kPieceLength) {
    int c = NextByte(file);
    if (c < 0) break;
    piece[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  piece[n] = '\0';
  return n > 0;
}

void TextFileClose(TextFile& file) {
  if (file.handle >= 0) PlatformClose(file.handle);
  // With the handle at -1, a second close does nothing.
  file.handle = -1;
}
