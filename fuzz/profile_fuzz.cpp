// LoadSettings over a fuzzed zemrak.ini, with fuzzed list files beside it.
// The input is cut into the profile, keyword.lst, uputdata.lst and
// uputfile.lst. Checked: the invariants of the settings record (flags 0 or
// 1, UnputDataLength 0..32, both strings present, OutputFormat without
// capitals, IncludeDir present exactly when Include is 1 and then ending in
// a separator), and that the lists hold what list files can give: lower-case
// names, and in DoneFiles only .c and .h paths, lower case but for the
// names the file search lists as spelled on disk.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/load_settings.h"
#include "config/settings.h"
#include "fuzz_support.h"
#include "platform/platform.h"
#include "targets/name_list.h"
#include "test_support.h"

namespace {

const char* const kFileNames[] = {"zemrak.ini", "keyword.lst", "uputdata.lst", "uputfile.lst"};

// Sources an UnputFileList spec may name, in the directory and below it.
const char* const kSources[] = {"a.c", "b.h", "c.txt", "sub/d.c", "sub/e.H"};

struct Setup {
  std::string root;
  std::string programDir;
};

const Setup& TheSetup() {
  static const Setup setup = [] {
    Setup s;
    s.root = FuzzRoot();
    s.programDir = s.root + "prog/";
    WriteFileOrDie(s.root + "sub/.keep", "");  // makes sub/
    for (const char* source : kSources) WriteFileOrDie(s.root + source, "int x;\n");
    WriteFileOrDie(s.programDir + "keyword.lst", "Int CHAR\n");
    DoneFiles.releasable = true;
    TypeNames.releasable = true;
    SkipNames.releasable = true;
    return s;
  }();
  return setup;
}

bool HasCapital(const char* text) {
  for (; *text != '\0'; ++text)
    if (*text >= 'A' && *text <= 'Z') return true;
  return false;
}

void CheckLowerCase(const NameList& list, const char* which) {
  for (const std::string& name : HeldNames(list)) {
    FUZZ_CHECK(!HasCapital(name.c_str()), std::string(which) + " holds " + name);
    FUZZ_CHECK(!name.empty(), std::string(which) + " holds an empty name");
  }
}

void CheckFlag(int16_t value, const char* key) {
  FUZZ_CHECK(value == 0 || value == 1, std::string(key) + " is " + std::to_string(value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Setup& setup = TheSetup();
  std::vector<std::string> parts = SplitInput(data, size, 4);
  for (size_t i = 0; i < 4; ++i)
    WriteFileOrDie(setup.root + kFileNames[i], i < parts.size() ? parts[i] : std::string());

  ResetRunState(setup.root.c_str(), setup.programDir.c_str());
  std::string profile = setup.root + "zemrak.ini";
  LoadSettings(profile.c_str());

  const SettingsRecord& s = Settings;
  CheckFlag(s.SearchSubDir, "SearchSubDir");
  CheckFlag(s.PauseEveryFile, "PauseEveryFile");
  CheckFlag(s.CommentNest, "CommentNest");
  CheckFlag(s.CommentBCPL, "CommentBCPL");
  CheckFlag(s.Function, "Function");
  CheckFlag(s.Global, "Global");
  CheckFlag(s.Define, "Define");
  CheckFlag(s.InnerStruct, "InnerStruct");
  CheckFlag(s.Extern, "Extern");
  CheckFlag(s.Label, "Label");
  CheckFlag(s.Include, "Include");
  FUZZ_CHECK(s.UnputDataLength >= 0 && s.UnputDataLength <= 32,
             "UnputDataLength is " + std::to_string(s.UnputDataLength));
  FUZZ_CHECK(s.OutputFileName != nullptr, "no OutputFileName");
  FUZZ_CHECK(s.OutputFormat != nullptr, "no OutputFormat");
  FUZZ_CHECK(!HasCapital(s.OutputFormat), std::string("OutputFormat is ") + s.OutputFormat);
  FUZZ_CHECK((s.IncludeDir != nullptr) == (s.Include == 1),
             "IncludeDir present is not the same as Include 1");
  if (s.IncludeDir != nullptr) {
    FUZZ_CHECK(HostEndsInSeparator(s.IncludeDir, std::strlen(s.IncludeDir)),
               std::string("IncludeDir ") + s.IncludeDir + " does not end in a separator");
    FUZZ_CHECK(!HasCapital(s.IncludeDir), std::string("IncludeDir is ") + s.IncludeDir);
  }

  CheckLowerCase(SkipNames, "SkipNames");
  CheckLowerCase(TypeNames, "TypeNames");
  for (const std::string& name : HeldNames(DoneFiles)) {
    FUZZ_CHECK(CapitalsOnlyAsListed(name, {"e.H"}), "DoneFiles holds " + name);
    FUZZ_CHECK(EndsAsSource(name), "DoneFiles holds " + name);
  }

  // The strings are the run's for good; a fuzzing process frees them so
  // that a million runs do not pile them up.
  std::free(const_cast<char*>(s.OutputFileName));
  std::free(const_cast<char*>(s.OutputFormat));
  std::free(const_cast<char*>(s.IncludeDir));
  SetDefaultSettings();
  return 0;
}
