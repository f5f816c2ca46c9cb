// Helpers for the unit tests: temporary directories and a clean run state.
#pragma once

#include <string>

// A fresh directory under the system's temporary folder, removed with all it
// holds when the object goes.
struct TempDir {
  std::string path;  // ends in '/'
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // Writes content to path + relative, making the directories on the way;
  // returns the full path.
  std::string Write(const std::string& relative, const std::string& content) const;
  // Makes the directory path + relative (and its parents); returns its path.
  std::string MakeDir(const std::string& relative) const;
};

// Reads a whole file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Settings at their defaults, every list empty, no frame, nothing pending,
// no tags file, the fake console and keyboard cleared, CurrentDir and
// ProgramDir set to the given texts.
void ResetRunState(const char* currentDir = "", const char* programDir = "");
