#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "config/settings.h"
#include "output/tag_writer.h"
#include "platform/console_fake.h"
#include "scan/input.h"
#include "scan/source_file.h"
#include "targets/name_list.h"

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string templ = (fs::temp_directory_path() / "zemrak-test-XXXXXX").string();
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path = templ + "/";
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

std::string TempDir::Write(const std::string& relative, const std::string& content) const {
  std::string full = path + relative;
  fs::create_directories(fs::path(full).parent_path());
  std::ofstream out(full, std::ios::binary);
  out << content;
  return full;
}

std::string TempDir::MakeDir(const std::string& relative) const {
  std::string full = path + relative;
  fs::create_directories(full);
  return full;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void ResetRunState(const char* currentDir, const char* programDir) {
  SetDefaultSettings();
  ListReset(TargetFiles);
  ListReset(DoneFiles);
  ListReset(SkipNames);
  ListReset(TypeNames);
  CurrentFrame = nullptr;
  PendingChar = 0;
  ResetTagWriter();
  FakeConsoleReset();
  CurrentDir = currentDir;
  ProgramDir = programDir;
}
