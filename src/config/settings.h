// The one program-wide record of the options of a run, and the keys of the
// profile that fill it.
#pragma once

#include <cstdint>

struct SettingsRecord {
  // Flags: exactly 0 or 1 after loading; read as "on" only when 1.
  int16_t SearchSubDir;    // SearchSubDir, and /s: specs searched in subdirectories
  int16_t PauseEveryFile;  // PauseEveryFile, and /p: ask before each file
  int16_t CommentNest;     // CommentNest: block comments nest
  int16_t CommentBCPL;     // CommentBCPL: // starts a comment to the end of the line
  int16_t Function;        // Function: function definitions are tagged
  int16_t Global;          // Global: file-scope declarators and struct tags are tagged
  int16_t Define;          // Define: #define names are tagged
  int16_t InnerStruct;     // InnerStruct: struct and union members are tagged
  int16_t Extern;          // Extern: declarations with extern are tagged too
  int16_t Label;           // Label: goto labels are tagged
  int16_t Include;         // Include: #include is followed
  // Strings, owned for the whole run.
  const char* OutputFileName;  // OutputFileName: path of the tags file
  const char* OutputFormat;    // OutputFormat: template of a tag line, lower case
  const char* IncludeDir;      // IncludeDir: only when Include is 1; ends in a separator
  // Number.
  int16_t UnputDataLength;     // UnputDataLength: 0..32; names this long or shorter are dropped
};

// The record itself, written only by config/ (LoadSettings, then the /s and
// /p switches) and by tests. Every other module reads Settings.
extern SettingsRecord WritableSettings;

// The settings of the run, read-only: complete once LoadSettings has
// returned and the command line's switches are applied.
inline const SettingsRecord& Settings = WritableSettings;

// The /s and /p switches of the command line, applied after loading: each
// can only switch its flag on.
void SwitchOnSearchSubDir();
void SwitchOnPauseEveryFile();

// What the loader does with the text a key looks up.
enum class KeyKind : unsigned char {
  kFlag,           // an on/off word (looked up with size 8); any other word keeps the default
  kText,           // a string field, kept as written
  kTemplate,       // a string field, folded to lower case
  kIncludeDir,     // looked up only when Include is 1: a separator appended, folded
  kNumber,         // a decimal number limited to 0..32
  kExcludedFiles,  // names the list of file specs that fill DoneFiles
  kSkipNames,      // names the list file that fills SkipNames
  kTypeNames,      // names the list file that fills TypeNames
};

struct ProfileKey {
  const char* name;  // the key as written in zemrak.ini, section [ZEMRAK]
  KeyKind kind;
  int16_t SettingsRecord::*number;    // kFlag and kNumber: the field it sets
  const char* SettingsRecord::*text;  // kText, kTemplate, kIncludeDir: the field it sets
  int16_t flagDefault;                // kFlag: the default, 0 or 1
  const char* defaultText;            // the other kinds: the text a missing key gives
};

// Every key of the profile with its default, in the order LoadSettings looks
// them up. The order matters: Include is a prefix of IncludeDir, and an
// IncludeDir line above the Include line answers for Include with "Dir...",
// no on/off word, so Include keeps 1; IncludeDir is looked up only once
// Include is known; the excluded files are expanded with the profile's
// SearchSubDir.
inline constexpr ProfileKey kProfileKeys[] = {
    {"SearchSubDir", KeyKind::kFlag, &SettingsRecord::SearchSubDir, nullptr, 0, nullptr},
    {"PauseEveryFile", KeyKind::kFlag, &SettingsRecord::PauseEveryFile, nullptr, 0, nullptr},
    {"CommentNest", KeyKind::kFlag, &SettingsRecord::CommentNest, nullptr, 1, nullptr},
    {"CommentBCPL", KeyKind::kFlag, &SettingsRecord::CommentBCPL, nullptr, 0, nullptr},
    {"Function", KeyKind::kFlag, &SettingsRecord::Function, nullptr, 1, nullptr},
    {"Global", KeyKind::kFlag, &SettingsRecord::Global, nullptr, 1, nullptr},
    {"Define", KeyKind::kFlag, &SettingsRecord::Define, nullptr, 1, nullptr},
    {"InnerStruct", KeyKind::kFlag, &SettingsRecord::InnerStruct, nullptr, 1, nullptr},
    {"Extern", KeyKind::kFlag, &SettingsRecord::Extern, nullptr, 0, nullptr},
    {"Label", KeyKind::kFlag, &SettingsRecord::Label, nullptr, 1, nullptr},
    {"Include", KeyKind::kFlag, &SettingsRecord::Include, nullptr, 1, nullptr},
    {"OutputFileName", KeyKind::kText, nullptr, &SettingsRecord::OutputFileName, 0, "tags"},
    {"IncludeDir", KeyKind::kIncludeDir, nullptr, &SettingsRecord::IncludeDir, 0, ""},
    {"OutputFormat", KeyKind::kTemplate, nullptr, &SettingsRecord::OutputFormat, 0,
     "[file]([num]):[data]"},
    {"UnputFileList", KeyKind::kExcludedFiles, nullptr, nullptr, 0, "uputfile.lst"},
    {"UnputDataList", KeyKind::kSkipNames, nullptr, nullptr, 0, "uputdata.lst"},
    {"UnputDataLength", KeyKind::kNumber, &SettingsRecord::UnputDataLength, nullptr, 0, "0"},
    {"DataTypeList", KeyKind::kTypeNames, nullptr, nullptr, 0, "keyword.lst"},
};

// Every field at the default its key gives when the profile does not hold
// it (IncludeDir a single separator). Reads no list file. For tests: a
// run's settings come from LoadSettings.
void SetDefaultSettings();

// UnputDataLength's text as a number: white space, an optional sign, digits
// up to the first other character; no digits give 0; limited to 0..32.
int16_t UnputDataLengthOf(const char* text);

// IncludeDir's text made a directory in place: a separator appended when it
// is empty or does not end in one (text has room for one more byte), then
// folded to lower case.
void MakeIncludeDir(char* text);
