// ParseCommandLine with a fuzzed response file and fuzzed arguments. The
// input is cut into the response file and up to four arguments; the
// command line is the program's name, those arguments and -f with the
// response file's full path.
// Checked: every target is a path of an existing .c or .h file, listed
// once, lower case but for the names the search listed as spelled on disk.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "config/settings.h"
#include "fuzz_support.h"
#include "platform/platform.h"
#include "targets/command_line.h"
#include "targets/name_list.h"
#include "test_support.h"

namespace {

const char* const kTree[] = {"a.c", "B.H", "c.txt", "main", "Sub/d.c", "sub2/deep/e.h"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = [] {
    std::string r = FuzzRoot();
    for (const char* file : kTree) WriteFileOrDie(r + file, "int x;\n");
    DoneFiles.releasable = true;
    return r;
  }();
  std::vector<std::string> parts = SplitInput(data, size, 5);
  WriteFileOrDie(root + "resp.rsp", parts[0]);

  std::vector<std::string> arguments = {"zemrak"};
  for (size_t i = 1; i < parts.size(); ++i) {
    // An argument is a C string: it ends at its first NUL.
    arguments.push_back(parts[i].substr(0, parts[i].find('\0')));
  }
  arguments.push_back("-f" + root + "RESP.rsp");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  ResetRunState(root.c_str(), root.c_str());
  ParseCommandLine(static_cast<int>(argv.size() - 1), argv.data());

  std::set<std::string> seen;
  for (const std::string& path : HeldNames(TargetFiles)) {
    FUZZ_CHECK(seen.insert(path).second, "listed twice: " + path);
    FUZZ_CHECK(CapitalsOnlyAsListed(path, {"B.H", "Sub"}), "a capital not as listed in " + path);
    FUZZ_CHECK(EndsAsSource(path), "not a source: " + path);
    FUZZ_CHECK(PlatformExists(path.c_str()), "no such file: " + path);
  }
  ListReset(TargetFiles);
  return 0;
}
