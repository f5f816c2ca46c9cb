// ReadNameListFile over a fuzzed list file. The first byte chooses how the
// file is named (as it stands, in capitals, rooted, or found only in the
// program's directory); the rest is the file. Checked: every name is lower
// case, non-empty, holds none of the separators (blank, comma, semicolon,
// CR, LF), is at most a piece long, and stands in the folded text.
#include <cstdint>
#include <cstring>
#include <string>

#include "common/text.h"
#include "fuzz_support.h"
#include "targets/list_file.h"
#include "targets/name_list.h"
#include "test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const std::string root = FuzzRoot();
  static const std::string programDir = root + "prog/";
  std::string content(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string fileName;
  switch (data[0] % 4) {
    case 0: fileName = "names.lst"; break;
    case 1: fileName = "NAMES.LST"; break;
    case 2: fileName = root + "names.lst"; break;
    default: fileName = "only.lst"; break;  // in the program's directory alone
  }
  WriteFileOrDie(root + "names.lst", content);
  WriteFileOrDie(programDir + "only.lst", content);

  ResetRunState(root.c_str(), programDir.c_str());
  NameList list;
  list.releasable = true;
  ReadNameListFile(fileName.c_str(), list);

  std::string folded = TextModeView(content);
  FoldLower(folded);
  for (const std::string& name : HeldNames(list)) {
    FUZZ_CHECK(!name.empty(), "an empty name");
    FUZZ_CHECK(name.size() <= 254, "a name longer than a piece: " + name);
    FUZZ_CHECK(name.find_first_of(" ,;\r\n") == std::string::npos, "a separator inside " + name);
    for (char c : name) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'), "a capital in " + name);
    FUZZ_CHECK(folded.find(name) != std::string::npos, "a name not in the file: " + name);
  }
  ListReset(list);
  return 0;
}
