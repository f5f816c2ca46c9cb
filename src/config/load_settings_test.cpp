#include "config/load_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/settings.h"
#include "platform/platform.h"
#include "targets/name_list.h"
#include "test_support.h"

namespace {

using Texts = std::vector<std::string>;

const std::string kSep(1, HostSeparator());

Texts SortedNames(const NameList& list) {
  Texts names = HeldNames(list);
  std::sort(names.begin(), names.end());
  return names;
}

// A current directory for the profile and the list files, and a program
// directory beside it.
struct Dirs {
  TempDir current;
  TempDir program;
  Dirs() { ResetRunState(current.path.c_str(), program.path.c_str()); }
  ~Dirs() { ReleaseLoadedStrings(); }

  // A run keeps the strings it loads to its end; a test that loads again
  // hands the previous copies back first.
  std::vector<char*> loaded;
  void ReleaseLoadedStrings() {
    for (char* copy : loaded) std::free(copy);
    loaded.clear();
  }

  // Loads a profile with the given text, every field first set to a value
  // no key gives, so that a field left unwritten shows.
  void Load(const std::string& profile) {
    std::string path = current.Write("zemrak.ini", profile);
    LoadWithoutProfile(path);
  }
  void LoadWithoutProfile(const std::string& path = "") {
    SettingsRecord& s = WritableSettings;
    int16_t* flags[] = {&s.SearchSubDir, &s.PauseEveryFile, &s.CommentNest, &s.CommentBCPL,
                        &s.Function,     &s.Global,         &s.Define,      &s.InnerStruct,
                        &s.Extern,       &s.Label,          &s.Include};
    for (int16_t* flag : flags) *flag = 7;
    s.OutputFileName = s.OutputFormat = s.IncludeDir = "unset";
    s.UnputDataLength = 99;
    ReleaseLoadedStrings();
    LoadSettings(path.empty() ? (current.path + "zemrak.ini").c_str() : path.c_str());
    for (const char* copy : {Settings.OutputFileName, Settings.OutputFormat, Settings.IncludeDir})
      if (copy != nullptr) loaded.push_back(const_cast<char*>(copy));
  }
};

struct Flags {
  int SearchSubDir, PauseEveryFile, CommentNest, CommentBCPL, Function, Global, Define,
      InnerStruct, Extern, Label, Include;
};

void ExpectFlags(const Flags& want) {
  EXPECT_EQ(Settings.SearchSubDir, want.SearchSubDir);
  EXPECT_EQ(Settings.PauseEveryFile, want.PauseEveryFile);
  EXPECT_EQ(Settings.CommentNest, want.CommentNest);
  EXPECT_EQ(Settings.CommentBCPL, want.CommentBCPL);
  EXPECT_EQ(Settings.Function, want.Function);
  EXPECT_EQ(Settings.Global, want.Global);
  EXPECT_EQ(Settings.Define, want.Define);
  EXPECT_EQ(Settings.InnerStruct, want.InnerStruct);
  EXPECT_EQ(Settings.Extern, want.Extern);
  EXPECT_EQ(Settings.Label, want.Label);
  EXPECT_EQ(Settings.Include, want.Include);
}

const Flags kDefaultFlags = {0, 0, 1, 0, 1, 1, 1, 1, 0, 1, 1};

}  // namespace

// No profile anywhere: every field at its default, and the default list
// files still read, from the current directory or else the program's.
TEST(LoadSettings, NoProfileGivesDefaults) {
  Dirs dirs;
  dirs.current.Write("x.c", "");
  dirs.current.Write("uputfile.lst", "x.c");
  dirs.program.Write("uputdata.lst", "SKIPPED");
  dirs.program.Write("keyword.lst", "BOOL word");
  dirs.LoadWithoutProfile();
  ExpectFlags(kDefaultFlags);
  EXPECT_STREQ(Settings.OutputFileName, "tags");
  EXPECT_STREQ(Settings.OutputFormat, "[file]([num]):[data]");
  EXPECT_STREQ(Settings.IncludeDir, kSep.c_str());
  EXPECT_EQ(Settings.UnputDataLength, 0);
  EXPECT_EQ(SortedNames(DoneFiles), (Texts{dirs.current.path + "x.c"}));
  EXPECT_EQ(SortedNames(SkipNames), (Texts{"skipped"}));
  EXPECT_EQ(SortedNames(TypeNames), (Texts{"bool", "word"}));
}

// SetDefaultSettings and the loader take their defaults from one table: a
// load with no profile leaves every field as SetDefaultSettings sets it.
TEST(LoadSettings, NoProfileGivesExactlyTheDefaultSettings) {
  Dirs dirs;
  SetDefaultSettings();
  const SettingsRecord defaults = Settings;
  dirs.LoadWithoutProfile();
  const SettingsRecord& loaded = Settings;
  for (const ProfileKey& key : kProfileKeys) {
    SCOPED_TRACE(key.name);
    if (key.number != nullptr) {
      EXPECT_EQ(loaded.*key.number, defaults.*key.number);
    }
    if (key.text != nullptr) {
      EXPECT_STREQ(loaded.*key.text, defaults.*key.text);
    }
  }
  // Every field, also one a row of the table might miss.
  EXPECT_EQ(loaded.SearchSubDir, defaults.SearchSubDir);
  EXPECT_EQ(loaded.PauseEveryFile, defaults.PauseEveryFile);
  EXPECT_EQ(loaded.CommentNest, defaults.CommentNest);
  EXPECT_EQ(loaded.CommentBCPL, defaults.CommentBCPL);
  EXPECT_EQ(loaded.Function, defaults.Function);
  EXPECT_EQ(loaded.Global, defaults.Global);
  EXPECT_EQ(loaded.Define, defaults.Define);
  EXPECT_EQ(loaded.InnerStruct, defaults.InnerStruct);
  EXPECT_EQ(loaded.Extern, defaults.Extern);
  EXPECT_EQ(loaded.Label, defaults.Label);
  EXPECT_EQ(loaded.Include, defaults.Include);
  EXPECT_STREQ(loaded.OutputFileName, defaults.OutputFileName);
  EXPECT_STREQ(loaded.OutputFormat, defaults.OutputFormat);
  EXPECT_STREQ(loaded.IncludeDir, defaults.IncludeDir);
  EXPECT_EQ(loaded.UnputDataLength, defaults.UnputDataLength);
}

TEST(LoadSettings, EveryKeyFromTheProfile) {
  Dirs dirs;
  dirs.current.Write("a.c", "");
  dirs.current.Write("sub/b.c", "");
  dirs.current.Write("ex.lst", "*.c");
  dirs.current.Write("skip.lst", "Tmp");
  dirs.current.Write("types.lst", "Handle");
  dirs.Load(
      "[ZEMRAK]\n"
      "SearchSubDir=on\n"
      "PauseEveryFile=1\n"
      "CommentNest=off\n"
      "CommentBCPL=TRUE\n"
      "Function=0\n"
      "Global=false\n"
      "Define=Off\n"
      "InnerStruct=0\n"
      "Extern=on\n"
      "Label=off\n"
      "Include=on\n"
      "OutputFileName=My.TAGS\n"
      "IncludeDir=C:\\INC\n"
      "OutputFormat=[FILE]:[DATA]\n"
      "UnputFileList=ex.lst\n"
      "UnputDataList=skip.lst\n"
      "UnputDataLength=5\n"
      "DataTypeList=types.lst\n");
  ExpectFlags({1, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1});
  EXPECT_STREQ(Settings.OutputFileName, "My.TAGS");
  EXPECT_STREQ(Settings.IncludeDir, ("c:\\inc" + kSep).c_str());
  EXPECT_STREQ(Settings.OutputFormat, "[file]:[data]");
  EXPECT_EQ(Settings.UnputDataLength, 5);
  // The profile's SearchSubDir reaches into the subdirectories.
  EXPECT_EQ(SortedNames(DoneFiles),
            (Texts{dirs.current.path + "a.c", dirs.current.path + "sub" + kSep + "b.c"}));
  EXPECT_EQ(SortedNames(SkipNames), (Texts{"tmp"}));
  EXPECT_EQ(SortedNames(TypeNames), (Texts{"handle"}));
}

// A flag takes the profile's word only when it is a whole on/off word;
// anything else leaves the flag's own default.
TEST(LoadSettings, FlagWords) {
  struct Case {
    const char* value;
    int function;  // default 1
    int extern_;   // default 0
  };
  const Case cases[] = {
      {"on", 1, 1},      {"OFF", 0, 0},     {"True", 1, 1},    {"0", 0, 0},
      {"yes", 1, 0},     {"", 1, 0},        {"off ;c", 1, 0},  {"2", 1, 0},
      {"onxxxxxxxx", 1, 0},  // cut to 8 characters, still no word
  };
  Dirs dirs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    dirs.Load(std::string("[ZEMRAK]\nFunction=") + c.value + "\nExtern=" + c.value + "\n");
    EXPECT_EQ(Settings.Function, c.function);
    EXPECT_EQ(Settings.Extern, c.extern_);
  }
}

// Include is a prefix of IncludeDir: an IncludeDir line above the Include
// line answers for Include, with a text that is no on/off word.
TEST(LoadSettings, IncludeAndIncludeDir) {
  struct Case {
    const char* name;
    const char* profile;
    int include;
    bool absent;
    std::string includeDir;
  };
  const Case cases[] = {
      {"off above", "[ZEMRAK]\nInclude=off\nIncludeDir=c:\\inc\n", 0, true, ""},
      {"off below", "[ZEMRAK]\nIncludeDir=c:\\inc\nInclude=off\n", 1, false, "c:\\inc" + kSep},
      {"off, no IncludeDir", "[ZEMRAK]\nInclude=off\n", 0, true, ""},
      {"folded", "[ZEMRAK]\nIncludeDir=C:\\INCLUDE\n", 1, false, "c:\\include" + kSep},
      {"ends in a backslash", "[ZEMRAK]\nIncludeDir=C:\\INCLUDE\\\n", 1, false, "c:\\include\\"},
      {"ends in a slash", "[ZEMRAK]\nIncludeDir=/usr/Include/\n", 1, false, "/usr/include/"},
      {"empty", "[ZEMRAK]\nIncludeDir=\n", 1, false, kSep},
      {"missing", "[ZEMRAK]\n", 1, false, kSep},
  };
  Dirs dirs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dirs.Load(c.profile);
    EXPECT_EQ(Settings.Include, c.include);
    if (c.absent)
      EXPECT_EQ(Settings.IncludeDir, nullptr);
    else
      EXPECT_STREQ(Settings.IncludeDir, c.includeDir.c_str());
  }
}

TEST(LoadSettings, UnputDataLength) {
  struct Case {
    const char* value;
    int length;
  };
  const Case cases[] = {
      {"abc", 0},  {"7x", 7},   {"-3", 0},  {"100", 32}, {"99999999999999999999999", 32},
      {"", 0},     {"32", 32},  {"33", 32}, {"+12", 12}, {"\t 12", 12},
      {"-99999999999999999999999", 0},      {"00000000000000000000009", 9},
  };
  Dirs dirs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    dirs.Load(std::string("[ZEMRAK]\nUnputDataLength=") + c.value + "\n");
    EXPECT_EQ(Settings.UnputDataLength, c.length);
  }
}

TEST(LoadSettings, ExcludedFiles) {
  Dirs dirs;
  const std::string& d = dirs.current.path;
  for (const char* name : {"a.c", "b1.c", "b2.c", "c.c", "h.h", "sub/s.c", "sub/s.h"})
    dirs.current.Write(name, "");
  dirs.current.Write("uputfile.lst", "a.c B*.C\n" + std::string("sub") + kSep + "*.h\n");

  // Several specs, the last one included; SearchSubDir off in the profile
  // keeps *.c out of sub.
  ListAdd(DoneFiles, "stale");
  dirs.Load("[ZEMRAK]\nSearchSubDir=off\n");
  EXPECT_EQ(SortedNames(DoneFiles),
            (Texts{d + "a.c", d + "b1.c", d + "b2.c", d + "sub" + kSep + "s.h"}));

  dirs.current.Write("uputfile.lst", "*.c");
  dirs.Load("[ZEMRAK]\nSearchSubDir=off\n");
  EXPECT_EQ(SortedNames(DoneFiles), (Texts{d + "a.c", d + "b1.c", d + "b2.c", d + "c.c"}));
  dirs.Load("[ZEMRAK]\nSearchSubDir=on\n");
  EXPECT_EQ(SortedNames(DoneFiles),
            (Texts{d + "a.c", d + "b1.c", d + "b2.c", d + "c.c", d + "sub" + kSep + "s.c"}));

  // UnputFileList= with nothing after it reads no list: DoneFiles is empty.
  dirs.Load("[ZEMRAK]\nUnputFileList=\n");
  EXPECT_EQ(SortedNames(DoneFiles), Texts{});
}

// Each load starts its lists afresh, and an empty string value is kept
// empty, not replaced by the default.
TEST(LoadSettings, EmptyValuesAndFreshLists) {
  Dirs dirs;
  dirs.current.Write("keyword.lst", "int");
  dirs.current.Write("uputdata.lst", "tmp");
  ListAdd(TypeNames, "stale");
  ListAdd(SkipNames, "stale");
  dirs.Load("[ZEMRAK]\nOutputFileName=\nOutputFormat=\n");
  EXPECT_STREQ(Settings.OutputFileName, "");
  EXPECT_STREQ(Settings.OutputFormat, "");
  EXPECT_EQ(SortedNames(TypeNames), (Texts{"int"}));
  EXPECT_EQ(SortedNames(SkipNames), (Texts{"tmp"}));

  dirs.Load("[ZEMRAK]\nDataTypeList=\nUnputDataList=none.lst\n");
  EXPECT_EQ(SortedNames(TypeNames), Texts{});
  EXPECT_EQ(SortedNames(SkipNames), Texts{});
}

// Values that are paths are not cut at the 80 characters of MS-DOS.
TEST(LoadSettings, LongPathValuesAreKeptWhole) {
  Dirs dirs;
  std::string name = std::string(200, 'T') + ".txt";
  dirs.Load("[ZEMRAK]\nOutputFileName=" + name + "\nIncludeDir=" + std::string(200, 'i') + "\n");
  EXPECT_EQ(std::string(Settings.OutputFileName), name);
  EXPECT_EQ(std::string(Settings.IncludeDir), std::string(200, 'i') + kSep);
}
