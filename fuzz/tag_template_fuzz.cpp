// The template walk of the tag writer: a fuzzed OutputFormat, file name,
// line number and names. The first four bytes are the line number, the
// fifth chooses UnputDataLength; the rest is cut into the template, the
// file name and up to six names. Checked: the tags file is made of lines
// that end in CR LF, one for each name longer than UnputDataLength, each no
// longer than the template plus what its fields can write, and exactly the
// template when it holds no field.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "fuzz_support.h"
#include "output/tag_writer.h"
#include "test_support.h"

namespace {

// A profile value holds no line end, and none of these texts can hold a
// NUL; a line end in a field would make the CR LF check meaningless.
std::string Clean(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\0') break;
    if (c != '\r' && c != '\n') out.push_back(c);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  static const std::string root = FuzzRoot();
  static const std::string tagsPath = root + "tags";
  uint32_t lineNumber = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                        static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
  std::vector<std::string> parts = SplitInput(data + 5, size - 5, 8);
  std::string templ = Clean(parts[0]);
  std::string fileName = parts.size() > 1 ? Clean(parts[1]) : "main.c";
  std::vector<std::string> names;
  for (size_t i = 2; i < parts.size(); ++i) names.push_back(Clean(parts[i]));
  if (names.empty()) names.push_back("main");

  WriteFileOrDie(tagsPath, "");
  ResetRunState(root.c_str(), root.c_str());
  WritableSettings.OutputFileName = tagsPath.c_str();
  WritableSettings.OutputFormat = templ.c_str();
  WritableSettings.UnputDataLength = static_cast<int16_t>(data[4] % 33);

  size_t due = 0;
  size_t longestField = std::max<size_t>(fileName.size(), 10);
  for (const std::string& name : names) {
    WriteTag(fileName.c_str(), lineNumber, name.c_str());
    if (static_cast<long>(name.size()) > Settings.UnputDataLength) ++due;
    longestField = std::max(longestField, name.size());
  }
  FUZZ_CHECK(CloseTagFile(), "writing the tags file failed");

  std::string bytes = ReadFileBytes(tagsPath);
  std::vector<std::string> lines;
  FUZZ_CHECK(SplitTagLines(bytes, lines), "a line does not end in CR LF: " + bytes);
  FUZZ_CHECK(lines.size() == due, std::to_string(lines.size()) + " lines for " + std::to_string(due) + " names");
  size_t fields = static_cast<size_t>(std::count(templ.begin(), templ.end(), '['));
  size_t bound = templ.size() + fields * longestField;
  for (const std::string& line : lines) {
    FUZZ_CHECK(line.size() <= bound, "a line of " + std::to_string(line.size()) + " bytes from template \"" +
                                         templ + "\": " + line);
    if (fields == 0) FUZZ_CHECK(line == templ, "a template without fields wrote " + line);
  }
  return 0;
}
