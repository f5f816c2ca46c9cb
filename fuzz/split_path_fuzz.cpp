// SplitPath with the MS-DOS limits and with the host's. Checked: each part
// within its limit and a piece of the path; the drive empty or two bytes
// ending in ':'; the extension empty or starting with a dot; and the parts
// together no longer than what was looked at.
#include <cstdint>
#include <cstring>
#include <string>

#include "common/split_path.h"
#include "fuzz_support.h"
#include "platform/platform.h"

namespace {

void Check(const std::string& path, const PathLimits& limits, const char* which) {
  PathParts parts;
  SplitPath(path.c_str(), parts, limits);
  const std::string where = std::string(which) + " limits, path " + path;
  FUZZ_CHECK(parts.drive.empty() || (parts.drive.size() == 2 && parts.drive[1] == ':'),
             "drive " + parts.drive + ", " + where);
  FUZZ_CHECK(parts.directory.size() <= limits.directory, "directory " + parts.directory + ", " + where);
  FUZZ_CHECK(parts.base.size() <= limits.base, "base " + parts.base + ", " + where);
  FUZZ_CHECK(parts.extension.size() <= limits.extension, "extension " + parts.extension + ", " + where);
  FUZZ_CHECK(parts.extension.empty() || parts.extension[0] == '.', "extension " + parts.extension + ", " + where);
  size_t blanks = path.find_first_not_of(" \t");
  size_t lookedAt = blanks == std::string::npos ? 0 : path.size() - blanks;
  if (lookedAt > limits.path) lookedAt = limits.path;
  FUZZ_CHECK(parts.drive.size() + parts.directory.size() + parts.base.size() + parts.extension.size() <= lookedAt,
             "the parts are longer than the path, " + where);
  for (const std::string* part : {&parts.drive, &parts.directory, &parts.base, &parts.extension})
    FUZZ_CHECK(path.find(*part) != std::string::npos, "the part " + *part + " is not in the path, " + where);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path(reinterpret_cast<const char*>(data), size);
  path = path.substr(0, path.find('\0'));
  Check(path, kDosPathLimits, "DOS");
  Check(path, HostPathLimits(), "host");
  return 0;
}
