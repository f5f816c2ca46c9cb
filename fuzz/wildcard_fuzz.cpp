// MatchDosPattern over a fuzzed pattern and name (cut at the separator).
// Checked: "*.*" matches every name; a name with at most one dot and no
// wildcard matches itself; and the case of the name's ASCII letters never
// changes the answer.
#include <cstdint>
#include <string>
#include <vector>

#include "common/wildcard.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = SplitInput(data, size, 2);
  std::string pattern = parts[0].substr(0, parts[0].find('\0'));
  std::string name = parts.size() > 1 ? parts[1].substr(0, parts[1].find('\0')) : pattern;

  bool match = MatchDosPattern(pattern.c_str(), name.c_str());
  FUZZ_CHECK(MatchDosPattern("*.*", name.c_str()), "*.* does not match " + name);
  if (!name.empty() && name.find_first_of("*?") == std::string::npos &&
      name.find('.') == name.rfind('.')) {
    FUZZ_CHECK(MatchDosPattern(name.c_str(), name.c_str()), name + " does not match itself");
  }
  std::string upper = name;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  FUZZ_CHECK(MatchDosPattern(pattern.c_str(), upper.c_str()) == match,
             "the case of " + name + " changes its match with " + pattern);
  return 0;
}
