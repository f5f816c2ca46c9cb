// The tag writer: one line of the tags file per name, built from the
// template OutputFormat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writes the tag line for name, found on lineNumber of fileName, unless the
// name is UnputDataLength bytes long or shorter or SkipNames holds it. The
// tags file is opened (emptied) on the first line due; when it cannot be
// opened the line is dropped and the next call tries again. The first such
// failure of a run is reported ("<name> Not Opened!"), unless
// OutputFileName is empty.
void WriteTag(const char* fileName, uint32_t lineNumber, const char* name);

// The same line built elsewhere (on another thread, where a parallel run
// records it): lines, whole tag lines that passed the filters, are
// written as WriteTag writes one; opened on the first line due, dropped
// when the file cannot be opened or a write failed.
void WriteTagLines(const char* lines, size_t length);

// The pieces of a tag line, for building lines on any thread.
enum class TagPiece : unsigned char { Literal, Dir, File, Num, Data };

// A template taken apart: literal text, and the fields each line fills in.
struct TagTemplate {
  struct Piece {
    TagPiece kind;
    std::string text;  // for Literal
  };
  std::vector<Piece> pieces;
  size_t literalBytes = 0;  // of all literal pieces
  size_t fields[5] = {};    // pieces of each kind
};

// The [dir] and [file] texts of a file name.
struct TagFields {
  std::string dir;
  std::string file;
};

void CompileTagTemplate(const char* templ, TagTemplate& out);
void SplitTagFields(const char* fileName, TagFields& out);

// True when name (length bytes) passes the UnputDataLength and SkipNames
// filters. Any thread, since both are only read during a run.
bool TagNameWritten(const char* name, size_t length);

// The most bytes a line of the template can take for such a file and name.
size_t TagLineLongest(const TagTemplate& t, const TagFields& f, size_t nameLength);

// Builds the line, its CR LF included, at out; returns its end.
char* FormatTagLine(const TagTemplate& t, const TagFields& f, uint32_t lineNumber, const char* name,
                    size_t nameLength, char* out);

// True once the tags file has been opened in this run.
bool TagFileOpened();

// Flushes and closes the tags file if it was opened. False when any line
// could not be written (reported once, as "<name> Not Written!").
bool CloseTagFile();

// True when tag lines were lost in this run: the tags file could not be
// opened, or a write to it failed.
bool TagWriteFailed();

// The end of a run: closes the tags file when it was opened; when no line
// was written, empties an existing file of that name (none is made), so
// that the file never holds an earlier run's tags. False when tag lines
// were lost or the old file could not be emptied (reported once, as
// "<name> Not Opened!").
bool FinishTagFile();

// Forgets the tags file of an earlier run in this process, for tests.
void ResetTagWriter();
