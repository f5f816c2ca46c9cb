// Temporary directories and whole-file reads and writes for every test
// binary, the end-to-end runner included. Nothing here needs the core.
#pragma once

#include <string>

// A fresh directory under the system's temporary folder, removed with all it
// holds when the object goes (rights a test took away are given back first).
// Its name is lower case and its path has no link in it, so that it is what
// the program, which folds its current directory, prints for it on POSIX.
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
  // The bytes of path + relative; empty when it cannot be read.
  std::string Read(const std::string& relative) const;
};

// Reads a whole file into out; false when it cannot be read.
bool ReadFileInto(const std::string& path, std::string& out);

// Reads a whole file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Writes bytes to path, made or emptied; false when that fails.
bool WriteWholeFile(const std::string& path, const std::string& bytes);
