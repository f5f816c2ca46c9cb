// Helpers for the scanner's tests: sources written into a temporary
// directory, scanned through ProcessSourceFile, and the tags file read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/settings.h"
#include "driver/driver.h"
#include "output/tag_writer.h"
#include "scan/input.h"
#include "scan/source_file.h"
#include "targets/name_list.h"
#include "test_support.h"

// The thread counts a table of scans runs at: the serial run, and parallel
// runs whose scans ahead call the recognizer's effects through records.
constexpr unsigned kThreadCounts[] = {1, 2, 3};

// The type words the recognizer's examples assume.
inline void AddCommonTypeWords() {
  for (const char* word : {"int", "char", "void", "static", "unsigned", "return", "goto", "enum",
                           "case", "default"}) {
    ListAdd(TypeNames, word);
  }
}

// A run over sources in a temporary directory. The tags file is written
// with the template "[dir][file]|[num]|[data]", and the directory part is
// given relative to the temporary directory.
struct ScanRun {
  TempDir dir;
  std::string tagsPath;
  std::string tagsBytes;

  ScanRun() {
    ResetRunState();
    tagsPath = dir.path + "tags";
    WritableSettings.OutputFileName = tagsPath.c_str();
    WritableSettings.OutputFormat = "[dir][file]|[num]|[data]";
  }
  ~ScanRun() { ResetRunState(); }

  std::string Write(const std::string& relative, const std::string& content) {
    return dir.Write(relative, content);
  }

  // Processes each file (relative names) as a target, closes the tags file
  // and returns its lines as "name:line" (or "file:line:name" when withFile
  // is set), separated by blanks. Every line must end in CR LF. With more
  // than one thread the targets go through the parallel run, whose scans
  // ahead are recorded and replayed.
  std::string Run(const std::vector<std::string>& targets, bool withFile = false, unsigned threads = 1) {
    if (threads <= 1) {
      for (const std::string& target : targets) {
        std::string full = dir.path + target;
        ProcessSourceFile(full.c_str());
        EXPECT_EQ(CurrentFrame(), nullptr);
      }
    } else {
      // ListAdd keeps the first node first and links the rest behind it in
      // reverse: the first, then the rest from the last, give the order.
      std::vector<std::string> paths;
      for (const std::string& target : targets) paths.push_back(dir.path + target);
      if (!paths.empty()) ListAdd(TargetFiles, paths[0].c_str());
      for (size_t i = paths.size(); i > 1; --i) ListAdd(TargetFiles, paths[i - 1].c_str());
      ProcessTargets(threads);
    }
    CloseTagFile();
    tagsBytes = ReadWholeFile(tagsPath);
    std::string tags;
    size_t at = 0;
    while (at < tagsBytes.size()) {
      size_t end = tagsBytes.find("\r\n", at);
      if (end == std::string::npos) {
        ADD_FAILURE() << "tag line without CR LF: " << tagsBytes.substr(at);
        break;
      }
      std::string line = tagsBytes.substr(at, end - at);
      at = end + 2;
      size_t bar1 = line.find('|');
      size_t bar2 = line.find('|', bar1 + 1);
      if (bar1 == std::string::npos || bar2 == std::string::npos) {
        ADD_FAILURE() << "malformed tag line: " << line;
        continue;
      }
      std::string file = line.substr(0, bar1);
      if (file.compare(0, dir.path.size(), dir.path) == 0) file.erase(0, dir.path.size());
      if (!tags.empty()) tags += ' ';
      if (withFile) tags += file + ':';
      tags += line.substr(bar2 + 1) + ':' + line.substr(bar1 + 1, bar2 - bar1 - 1);
    }
    return tags;
  }

  // Writes one source as main.c and scans it.
  std::string Scan(const std::string& source, unsigned threads = 1) {
    Write("main.c", source);
    return Run({"main.c"}, false, threads);
  }
};
