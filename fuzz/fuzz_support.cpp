/*
 * Backs the fuzz targets with a scratch directory, file helpers, text predicates and a log of tag
 * calls. The first FuzzRoot call makes the directory, registers its removal and installs
 * InsideRoot as the file fence, so a target calls it before running the code it tests. The helpers
 * here use standard streams directly. WriteTag logs a call while recording is on, then passes it
 * to the real writer; a target reads the log after switching recording off.
 */
#include "fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "output/tag_writer.h"
#include "platform/files_recording.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

std::string MakeRoot() {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string root = std::string(base) + "/zemrak-fuzz-" + std::to_string(getpid()) + "/";
  std::error_code ignored;
  fs::remove_all(root, ignored);
  // create_directories also returns false for a directory that already exists, so leftovers under
  // a reused process id must be gone by now.
  if (!fs::create_directories(root, ignored)) {
    std::fprintf(stderr, "fuzz: cannot make %s\n", root.c_str());
    std::abort();
  }
  return root;
}

void RemoveRoot() {
  std::error_code ignored;
  // Runs through atexit, which std::abort skips: after FuzzFail the files stay on disk.
  fs::remove_all(FuzzRoot(), ignored);
}

// A path the runs may open or list: inside this process's directory and
// without a ".." step. Whatever a fuzzed include, list-file name, response
// file or spec names elsewhere on the machine (a relative path would be
// taken from wherever the fuzzer was started) counts as a file that cannot
// be opened, so a run never reads /proc or searches the whole disk.
bool InsideRoot(const char* path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  // The root ends in '/', so root ".../zemrak-fuzz-12/" does not match a path in
  // ".../zemrak-fuzz-123/".
  if (p.compare(0, FuzzRoot().size(), FuzzRoot()) != 0) return false;
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    // Compares a whole component, so "a..b" passes and "a/../b" does not.
    if (p.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// A plain flag without a lock: scan_fuzz sets it only around ProcessSourceFile, and it is off
// while ProcessTargets runs threads.
bool recording = false;

}  // namespace

const std::string& FuzzRoot() {
  // Never destroyed: RemoveRoot still needs it when the process exits.
  static const std::string* root = [] {
    const std::string* made = new std::string(MakeRoot());
    std::atexit(RemoveRoot);
    // InsideRoot calls FuzzRoot, so the fence must not be consulted until this initialiser has
    // returned.
    SetFileFence(InsideRoot);
    return made;
  }();
  return *root;
}

std::vector<std::string> SplitInput(const uint8_t* data, size_t size, size_t maxParts) {
  std::string all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  size_t start = 0;
  // Keeps room for the rest, which is always added, so even empty input gives one part. With
  // maxParts 2, "a", "b" and "c" joined by separators give "a" and an uncut "b", separator, "c".
  while (parts.size() + 1 < maxParts) {
    size_t cut = all.find(kFuzzSeparator, start);
    if (cut == std::string::npos) break;
    parts.push_back(all.substr(start, cut - start));
    // sizeof counts the closing NUL, hence 3 - 1 = 2 bytes skipped.
    start = cut + sizeof kFuzzSeparator - 1;
  }
  parts.push_back(all.substr(start));
  return parts;
}

void WriteFileOrDie(const std::string& path, const std::string& bytes) {
  std::error_code ignored;
  // A failure here surfaces as a failed open, which the stream check below catches.
  fs::create_directories(fs::path(path).parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
    std::abort();
  }
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TextModeView(const std::string& raw) {
  std::string text;
  for (char c : raw) {
    if (c == '\x1a') break;
    if (c != '\r') text.push_back(c);
  }
  return text;
}

bool CapitalsOnlyAsListed(const std::string& path, const std::vector<std::string>& spelled) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(start, end - start);
    bool capital = false;
    for (char c : component) capital = capital || (c >= 'A' && c <= 'Z');
    if (capital) {
      if (!HostKeepsListedSpelling()) return false;
      bool listed = false;
      // With "Sub" listed, "Sub/d.c" passes but "SUB/d.c" fails.
      for (const std::string& name : spelled) listed = listed || name == component;
      if (!listed) return false;
    }
    start = end + 1;
  }
  return true;
}

bool EndsAsSource(const std::string& path) {
  size_t n = path.size();
  if (n < 3 || path[n - 2] != '.') return false;
  char c = path[n - 1];
  return c == 'c' || c == 'h' || c == 'C' || c == 'H';
}

bool IsWordByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

void FuzzFail(const char* property, const std::string& detail) {
  std::fprintf(stderr, "\nfuzz property broken: %s\n", property);
  std::string shown;
  // Unsigned, so that byte 0x82 prints as \x82 and is not sign-extended.
  for (unsigned char c : detail) {
    if (c >= 0x20 && c < 0x7f) {
      shown.push_back(static_cast<char>(c));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      shown += hex;
    }
    if (shown.size() > 2000) {
      shown += "...";
      break;
    }
  }
  std::fprintf(stderr, "  %s\n", shown.c_str());
  std::abort();
}

std::vector<RecordedTag>& RecordedTags() {
  static std::vector<RecordedTag> tags;
  return tags;
}

void SetTagRecording(bool on) {
  // Switching off keeps the log for the checks; switching on invalidates pointers into it.
  if (on) RecordedTags().clear();
  recording = on;
}

bool SplitTagLines(const std::string& bytes, std::vector<std::string>& lines) {
  lines.clear();
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", start);
    // A lone LF, a lone CR and an unterminated last line all fail here; empty input never enters
    // the loop and gives no lines.
    if (end == std::string::npos || bytes.compare(end, 2, "\r\n") != 0) return false;
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return true;
}

// The fuzz targets' tag writer names its WriteTag TagWriterWriteTag, so
// that the calls the scanner makes come here first.
void TagWriterWriteTag(const char* fileName, uint32_t lineNumber, const char* name);

void WriteTag(const char* fileName, uint32_t lineNumber, const char* name) {
  // Logged before the writer sees it, so names the length filter drops are included and scan_fuzz
  // filters them itself. Both strings must be non-null to be copied.
  if (recording) RecordedTags().push_back(RecordedTag{fileName, lineNumber, name});
  TagWriterWriteTag(fileName, lineNumber, name);
}
