// The example profile of doc/examples, with its list files, through the
// real program: every key of it takes effect as its comment says. Each key
// is shown twice: with the example's value the behaviour is there, and with
// that one value changed it is not, so a key the program did not read
// cannot pass.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "temp_tree.h"

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(ZEMRAK_SOURCE_DIR) / "doc" / "examples";

// A tree in which every key shows: each name says which key tags or
// hides it.
const std::map<std::string, std::string> kTree = {
    {"a.c",
     "#include \"inc.h\"\n"
     "#include \"config.h\"\n"
     "#include <lib.h>\n"
     "int g_global;\n"
     "extern int g_extern;\n"
     "struct s_tag { int m_member; };\n"
     "#define D_MACRO 1\n"
     "int f_function(void) { goto l_label; l_label: return 0; }\n"
     "/* outer /* inner */ int n_after_nested; */\n"
     "// int c_bcpl;\n"
     "int x;\n"
     "int ab;\n"
     "int unused;\n"
     "int v_typed const;\n"},
    {"inc.h", "int i_included;\n"},
    {"config.h", "int c_config;\n"},
    {"include/lib.h", "int l_library;\n"},
    {"sub/s.c", "int s_sub;\n"},
};

struct ProgramRun {
  int status = -1;
  std::string dir;      // where it ran, as the program spells it
  std::string console;
  std::string tags;     // the file the run's OutputFileName names
};

// The program in a fresh copy of the tree with this profile and the
// example's list files, on "*.c", with Return for every prompt.
ProgramRun RunWithProfile(const std::string& profile, const std::string& tagsName) {
  TempDir tree;
  for (const auto& [name, text] : kTree) tree.Write(name, text);
  for (const char* list : {"uputfile.lst", "uputdata.lst", "keyword.lst"}) {
    tree.Write(list, ReadWholeFile((kExamples / list).string()));
  }
  tree.Write("zemrak.ini", profile);
  tree.Write("stdin", std::string(16, '\r'));

  ChildSetup setup;
  setup.args = {ZEMRAK_PROGRAM, "*.c"};
  setup.dir = tree.path;
  setup.stdinPath = tree.path + "stdin";
  setup.stdoutPath = tree.path + "console";
  ChildEnd end = RunChild(setup, 20);
  EXPECT_FALSE(end.hung) << "the run hangs";

  ProgramRun run;
  run.status = end.exited ? end.status : -1;
  run.dir = tree.path;
  run.console = tree.Read("console");
  if (!tagsName.empty()) run.tags = tree.Read(tagsName);
  return run;
}

// A tag line for the name: both the example's template and the default
// one end in ":[data]".
bool HasTag(const ProgramRun& run, const std::string& name) {
  return run.tags.find(":" + name + "\r\n") != std::string::npos;
}

struct KeyCase {
  const char* key;
  const char* defaultText;  // as the example's comment states it
  // An on/off key: whether the behaviour of "on" shows.
  std::function<bool(const ProgramRun&)> whenOn;
  // Any other key: a second value, and whether a value shows.
  const char* otherValue;
  std::function<bool(const ProgramRun&, const std::string& value)> shows;
};

const std::vector<KeyCase>& Keys() {
  static const std::vector<KeyCase> keys = {
      {"SearchSubDir", "off", [](const ProgramRun& r) { return HasTag(r, "s_sub"); }, nullptr, nullptr},
      {"PauseEveryFile", "off",
       [](const ProgramRun& r) { return r.console.find("YES=[Return] : NO=[ESC]") != std::string::npos; },
       nullptr, nullptr},
      {"CommentNest", "on", [](const ProgramRun& r) { return !HasTag(r, "n_after_nested"); }, nullptr,
       nullptr},
      {"CommentBCPL", "off", [](const ProgramRun& r) { return !HasTag(r, "c_bcpl"); }, nullptr, nullptr},
      {"Function", "on", [](const ProgramRun& r) { return HasTag(r, "f_function"); }, nullptr, nullptr},
      {"Global", "on", [](const ProgramRun& r) { return HasTag(r, "g_global") && HasTag(r, "s_tag"); },
       nullptr, nullptr},
      {"Define", "on", [](const ProgramRun& r) { return HasTag(r, "D_MACRO"); }, nullptr, nullptr},
      {"InnerStruct", "on", [](const ProgramRun& r) { return HasTag(r, "m_member"); }, nullptr, nullptr},
      {"Extern", "off", [](const ProgramRun& r) { return HasTag(r, "g_extern"); }, nullptr, nullptr},
      {"Label", "on", [](const ProgramRun& r) { return HasTag(r, "l_label"); }, nullptr, nullptr},
      {"Include", "on", [](const ProgramRun& r) { return HasTag(r, "i_included"); }, nullptr, nullptr},
      {"IncludeDir", "empty", nullptr, "elsewhere",
       [](const ProgramRun& r, const std::string& value) {
         return HasTag(r, "l_library") == (value == "include");
       }},
      {"OutputFileName", "tags", nullptr, "other.tags",
       [](const ProgramRun& r, const std::string&) { return HasTag(r, "g_global"); }},
      {"OutputFormat", "[file]([num]):[data]", nullptr, "[file]([num]):[data]",
       [](const ProgramRun& r, const std::string& value) {
         std::string line = value;
         for (const auto& [field, text] : std::map<std::string, std::string>{
                  {"[dir]", r.dir}, {"[file]", "a.c"}, {"[num]", "4"},
                  {"[data]", "g_global"}}) {
           size_t at = line.find(field);
           if (at != std::string::npos) line.replace(at, field.size(), text);
         }
         return r.tags.find(line + "\r\n") != std::string::npos;
       }},
      {"UnputFileList", "uputfile.lst", nullptr, "",
       [](const ProgramRun& r, const std::string& value) { return HasTag(r, "c_config") == value.empty(); }},
      {"UnputDataList", "uputdata.lst", nullptr, "",
       [](const ProgramRun& r, const std::string& value) { return HasTag(r, "unused") == value.empty(); }},
      {"UnputDataLength", "0", nullptr, "0",
       [](const ProgramRun& r, const std::string& value) {
         int length = std::atoi(value.c_str());
         return HasTag(r, "x") == (length < 1) && HasTag(r, "ab") == (length < 2);
       }},
      {"DataTypeList", "keyword.lst", nullptr, "",
       [](const ProgramRun& r, const std::string& value) {
         // const is a type word of the example's list.
         return HasTag(r, "v_typed") == !value.empty() && HasTag(r, "const") == value.empty();
       }},
  };
  return keys;
}

// The example's key lines, "Key=value", in file order.
std::vector<std::pair<std::string, std::string>> KeyLines(const std::string& profile) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::regex keyLine(R"(^(\w+)=(.*)$)");
  std::istringstream in(profile);
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    if (std::regex_match(line, m, keyLine)) lines.emplace_back(m[1], m[2]);
  }
  return lines;
}

std::string WithValue(const std::string& profile, const std::string& key, const std::string& value) {
  return std::regex_replace(profile, std::regex("(^|\n)" + key + "=[^\n]*"), "$1" + key + "=" + value);
}

TEST(ExampleProfile, HoldsEveryKeyOnceWithItsDefaultInTheComment) {
  std::string profile = ReadWholeFile((kExamples / "zemrak.ini").string());
  auto lines = KeyLines(profile);
  ASSERT_EQ(lines.size(), Keys().size());
  for (const KeyCase& k : Keys()) {
    SCOPED_TRACE(k.key);
    int count = 0;
    for (const auto& line : lines) count += line.first == k.key;
    EXPECT_EQ(count, 1);
    // The comment block right above the key line.
    size_t at = profile.find("\n" + std::string(k.key) + "=");
    ASSERT_NE(at, std::string::npos);
    size_t blockStart = profile.rfind("\n\n", at);
    std::string comment = profile.substr(blockStart, at - blockStart);
    EXPECT_NE(comment.find("; " + std::string(k.key) + ":"), std::string::npos) << comment;
    EXPECT_NE(comment.find("Default: " + std::string(k.defaultText)), std::string::npos) << comment;
  }
  // Include is found by the beginning of a line: it must stand above
  // IncludeDir, or that line answers for it.
  EXPECT_LT(profile.find("\nInclude="), profile.find("\nIncludeDir="));
}

TEST(ExampleProfile, EveryKeyTakesEffect) {
  const std::string profile = ReadWholeFile((kExamples / "zemrak.ini").string());
  std::map<std::string, std::string> values;
  for (const auto& line : KeyLines(profile)) values[line.first] = line.second;
  const std::string tagsName = values["OutputFileName"];
  ASSERT_FALSE(tagsName.empty());

  const ProgramRun example = RunWithProfile(profile, tagsName);
  ASSERT_EQ(example.status, 0) << example.console;
  ASSERT_FALSE(example.tags.empty()) << example.console;

  for (const KeyCase& k : Keys()) {
    SCOPED_TRACE(k.key);
    ASSERT_EQ(values.count(k.key), 1u);
    const std::string value = values[k.key];
    std::string other;
    bool flag = static_cast<bool>(k.whenOn);
    if (flag) {
      ASSERT_TRUE(value == "on" || value == "off") << value;
      other = value == "on" ? "off" : "on";
    } else {
      other = k.otherValue;
    }
    ASSERT_NE(other, value) << "the test's second value is the example's";
    const std::string otherTags = std::string(k.key) == "OutputFileName" ? other : tagsName;
    const ProgramRun changed = RunWithProfile(WithValue(profile, k.key, other), otherTags);
    EXPECT_EQ(changed.status, 0) << changed.console;
    if (flag) {
      EXPECT_EQ(k.whenOn(example), value == "on") << example.tags;
      EXPECT_EQ(k.whenOn(changed), other == "on") << changed.tags;
    } else {
      EXPECT_TRUE(k.shows(example, value)) << value << "\n" << example.tags;
      EXPECT_TRUE(k.shows(changed, other)) << other << "\n" << changed.tags;
    }
  }
  // The example's OutputFileName: with another name, no file of its name.
  const ProgramRun renamed = RunWithProfile(WithValue(profile, "OutputFileName", "other.tags"), tagsName);
  EXPECT_TRUE(renamed.tags.empty());
}

}  // namespace
