// Shared pieces of the fuzz targets: a private directory for the files a
// run writes, the splitting of one input into several texts, the checks
// that abort on a violated property, and a record of every tag line the
// scanner asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// This process's own directory under /dev/shm (or /tmp), ending in '/'.
// Made on first use and removed at exit. Only paths inside it are opened
// or listed by a run.
const std::string& FuzzRoot();

// The texts of an input, cut at every kFuzzSeparator, at most maxParts of
// them (the last one keeps any further separators).
constexpr char kFuzzSeparator[] = "\x01\x01";
std::vector<std::string> SplitInput(const uint8_t* data, size_t size, size_t maxParts);

// Writes bytes to path (made or emptied, its directories made), or aborts
// when it cannot.
void WriteFileOrDie(const std::string& path, const std::string& bytes);
// The whole file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// The text the system reads from a file: every CR dropped, cut at the
// first Ctrl-Z.
std::string TextModeView(const std::string& raw);

// True when every capital of a path the file search listed stands in a
// component spelled exactly as one of spelled (the names on disk that hold
// capitals), on a host whose search keeps the listed spelling; on a host
// that folds listed names, when the path holds no capital at all.
bool CapitalsOnlyAsListed(const std::string& path, const std::vector<std::string>& spelled);

// True when the path names a C source: its extension is .c or .h, in
// either case.
bool EndsAsSource(const std::string& path);

// True for A-Z, a-z, 0-9 and '_'.
bool IsWordByte(unsigned char c);

// Aborts with the property that was broken and the text that shows it.
[[noreturn]] void FuzzFail(const char* property, const std::string& detail);
#define FUZZ_CHECK(condition, detail) \
  do {                                \
    if (!(condition)) FuzzFail(#condition, (detail)); \
  } while (0)

// Each WriteTag call while recording is on: the arguments as given.
struct RecordedTag {
  std::string fileName;
  uint32_t lineNumber;
  std::string name;
};
std::vector<RecordedTag>& RecordedTags();
// Turning it on forgets the calls recorded before.
void SetTagRecording(bool on);

// The tags file's bytes cut into lines at CR LF. False (and the lines up to
// the fault) when a CR or LF stands anywhere but in a closing CR LF.
bool SplitTagLines(const std::string& bytes, std::vector<std::string>& lines);
