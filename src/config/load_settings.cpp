#include "config/load_settings.h"

#include <vector>

#include "common/memory.h"
#include "common/text.h"
#include "config/profile.h"
#include "config/settings.h"
#include "platform/platform.h"
#include "targets/file_search.h"
#include "targets/list_file.h"
#include "targets/name_list.h"

namespace {

const char kSection[] = "ZEMRAK";
const int kFlagSize = 8;

// The list of excluded files' specs, alive only while the settings load.
void LoadExcludedFiles(const char* listFileName) {
  NameList ExcludeSpecs;
  ExcludeSpecs.releasable = true;
  ReadNameListFile(listFileName, ExcludeSpecs);
  ListReset(DoneFiles);
  // SearchSubDir holds the profile's value here: /s comes later and does
  // not widen the exclusions.
  while (ExcludeSpecs.first != nullptr) {
    ExpandFileSpec(DoneFiles, ExcludeSpecs.first->name);
    ListReleaseFirst(ExcludeSpecs);
  }
  ListReset(ExcludeSpecs);
}

void LoadNameList(const char* listFileName, NameList& list) {
  ListReset(list);
  ReadNameListFile(listFileName, list);
}

}  // namespace

void LoadSettings(const char* profilePath) {
  // Non-flag values are cut at the host's path limit; the buffer also has
  // room for an appended separator and the terminator.
  const int valueSize = static_cast<int>(HostPathLimits().path);
  std::vector<char> value(static_cast<size_t>(valueSize) + 2);
  char* text = value.data();

  for (const ProfileKey& key : kProfileKeys) {
    if (key.kind == KeyKind::kFlag) {
      ReadProfileString(kSection, key.name, "", text, kFlagSize, profilePath);
      int16_t answer = ParseSwitch(text);
      WritableSettings.*key.number = answer == -1 ? key.flagDefault : answer;
      continue;
    }
    if (key.kind == KeyKind::kIncludeDir && Settings.Include != 1) {
      WritableSettings.*key.text = nullptr;
      continue;
    }
    ReadProfileString(kSection, key.name, key.defaultText, text, valueSize, profilePath);
    switch (key.kind) {
      case KeyKind::kFlag: break;
      case KeyKind::kText: WritableSettings.*key.text = DupOrDie(text); break;
      case KeyKind::kTemplate:
        FoldLower(text);
        WritableSettings.*key.text = DupOrDie(text);
        break;
      case KeyKind::kIncludeDir:
        MakeIncludeDir(text);
        WritableSettings.*key.text = DupOrDie(text);
        break;
      case KeyKind::kNumber: WritableSettings.*key.number = UnputDataLengthOf(text); break;
      case KeyKind::kExcludedFiles: LoadExcludedFiles(text); break;
      case KeyKind::kSkipNames: LoadNameList(text, SkipNames); break;
      case KeyKind::kTypeNames: LoadNameList(text, TypeNames); break;
    }
  }
}
