#include "config/load_settings.h"

#include <cstring>
#include <vector>

#include "common/text.h"
#include "config/profile.h"
#include "config/settings.h"
#include "driver/errors.h"
#include "platform/platform.h"
#include "targets/file_search.h"
#include "targets/list_file.h"
#include "targets/name_list.h"

namespace {

const char kSection[] = "ZEMRAK";
const int kFlagSize = 8;

struct FlagKey {
  const char* key;
  int16_t SettingsRecord::*field;
  int16_t defaultValue;
};

// Looked up in this order. Include comes last of the flags and is a prefix
// of IncludeDir: an IncludeDir line above the Include line answers for
// Include with "Dir...", which is no on/off word, so Include keeps 1.
const FlagKey kFlagKeys[] = {
    {"SearchSubDir", &SettingsRecord::SearchSubDir, 0},
    {"PauseEveryFile", &SettingsRecord::PauseEveryFile, 0},
    {"CommentNest", &SettingsRecord::CommentNest, 1},
    {"CommentBCPL", &SettingsRecord::CommentBCPL, 0},
    {"Function", &SettingsRecord::Function, 1},
    {"Global", &SettingsRecord::Global, 1},
    {"Define", &SettingsRecord::Define, 1},
    {"InnerStruct", &SettingsRecord::InnerStruct, 1},
    {"Extern", &SettingsRecord::Extern, 0},
    {"Label", &SettingsRecord::Label, 1},
    {"Include", &SettingsRecord::Include, 1},
};

bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A decimal number limited to 0..32: white space, an optional sign, digits
// up to the first other character; no digits give 0. The value stops
// growing once it is past the range, so any number of digits is safe.
int16_t ParseUnputDataLength(const char* text) {
  while (IsWhiteSpace(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = (*text++ == '-');
  int value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    if (value <= 32) value = value * 10 + (*text - '0');
  }
  if (negative) return 0;
  return static_cast<int16_t>(value > 32 ? 32 : value);
}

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

}  // namespace

void LoadSettings(const char* profilePath) {
  // Non-flag values are cut at the host's path limit; the buffer also has
  // room for an appended separator and the terminator.
  const int valueSize = static_cast<int>(HostPathLimits().path);
  std::vector<char> value(static_cast<size_t>(valueSize) + 2);
  char* text = value.data();

  for (const FlagKey& flag : kFlagKeys) {
    ReadProfileString(kSection, flag.key, "", text, kFlagSize, profilePath);
    int16_t answer = ParseSwitch(text);
    Settings.*flag.field = answer == -1 ? flag.defaultValue : answer;
  }

  ReadProfileString(kSection, "OutputFileName", "tags", text, valueSize, profilePath);
  Settings.OutputFileName = DupOrDie(text);

  Settings.IncludeDir = nullptr;
  if (Settings.Include == 1) {
    ReadProfileString(kSection, "IncludeDir", "", text, valueSize, profilePath);
    size_t length = std::strlen(text);
    if (length == 0 || !HostEndsInSeparator(text, length)) {
      text[length] = HostSeparator();
      text[length + 1] = '\0';
    }
    FoldLower(text);
    Settings.IncludeDir = DupOrDie(text);
  }

  ReadProfileString(kSection, "OutputFormat", "[file]([num]):[data]", text, valueSize,
                    profilePath);
  FoldLower(text);
  Settings.OutputFormat = DupOrDie(text);

  ReadProfileString(kSection, "UnputFileList", "uputfile.lst", text, valueSize, profilePath);
  LoadExcludedFiles(text);

  ReadProfileString(kSection, "UnputDataList", "uputdata.lst", text, valueSize, profilePath);
  ListReset(SkipNames);
  ReadNameListFile(text, SkipNames);

  ReadProfileString(kSection, "UnputDataLength", "0", text, valueSize, profilePath);
  Settings.UnputDataLength = ParseUnputDataLength(text);

  ReadProfileString(kSection, "DataTypeList", "keyword.lst", text, valueSize, profilePath);
  ListReset(TypeNames);
  ReadNameListFile(text, TypeNames);
}
