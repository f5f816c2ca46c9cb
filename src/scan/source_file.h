// One source file through its life in a run: the DoneFiles test, the open,
// the frame of the include stack, the console line or the pause prompt, the
// scan, the close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The record of one file being scanned. The fields after line belong to the
// buffered reading of the file (scan/input.cpp).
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

// The innermost file being scanned, or none between files.
extern SourceFrame* CurrentFrame;

// 1 when the file is finished with (scanned now, done before, or declined at
// the prompt); 0 when it cannot be opened. The name is recorded in DoneFiles
// before the open, so no name is ever tried twice.
int ProcessSourceFile(const char* name);
