// The English manual page against the program's own tables: every console
// text (kConsoleTexts), every switch (what the command line accepts) and
// every profile key with its default (kProfileKeys) must be in
// doc/zemrak.1, so that the page cannot drift from the code. (POSIX only:
// the texts are converted from Shift-JIS with iconv.)

#include <iconv.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/messages.h"
#include "config/profile.h"
#include "config/settings.h"
#include "platform/console_fake.h"
#include "targets/command_line.h"
#include "test_support.h"

namespace {

std::string ReadSource(const std::string& relative) {
  std::ifstream in(std::string(ZEMRAK_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string SjisToUtf8(const std::string& sjis) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string out(sjis.size() * 3 + 1, '\0');
  char* in = const_cast<char*>(sjis.data());
  size_t inLeft = sjis.size();
  char* to = &out[0];
  size_t outLeft = out.size();
  size_t converted = iconv(cd, &in, &inLeft, &to, &outLeft);
  iconv_close(cd);
  EXPECT_NE(converted, static_cast<size_t>(-1)) << "not Shift-JIS: " << sjis;
  out.resize(out.size() - outLeft);
  return out;
}

std::string CollapseBlanks(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The page as a reader sees its words: font escapes gone, the escapes for
// a hyphen and a backslash resolved, a macro's arguments without their
// quotes, runs of blanks as one blank. One string per source line.
std::vector<std::string> PageLines(const std::string& source) {
  static const std::regex kFont(R"(\\f(\[[A-Za-z]*\]|\(..|.))");
  std::vector<std::string> lines;
  std::istringstream in(source);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(".\\\"", 0) == 0) continue;  // a comment
    if (line.rfind(".", 0) == 0) {
      size_t blank = line.find(' ');
      std::string arguments = blank == std::string::npos ? "" : line.substr(blank + 1);
      std::string unquoted;
      for (char c : arguments)
        if (c != '"') unquoted += c;
      line = line.substr(0, blank == std::string::npos ? line.size() : blank) + " " + unquoted;
    }
    line = std::regex_replace(line, kFont, "");
    std::string plain;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        char next = line[i + 1];
        if (next == '-') { plain += '-'; ++i; continue; }
        if (next == 'e') { plain += '\\'; ++i; continue; }
        if (next == '&' || next == ':' || next == 'c') { ++i; continue; }
      }
      plain += line[i];
    }
    lines.push_back(CollapseBlanks(plain));
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// The lines of one section, from its .SH line to the next.
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& name) {
  std::vector<std::string> out;
  bool inside = false;
  for (const std::string& line : lines) {
    if (line.rfind(".SH ", 0) == 0) inside = (line == ".SH " + name);
    else if (inside) out.push_back(line);
  }
  return out;
}

const std::vector<std::string>& Page() {
  static const std::vector<std::string> lines = PageLines(ReadSource("doc/zemrak.1"));
  return lines;
}

// The pieces of a text that a reader must find: what stands between its
// conversions (%s, %d) and its control characters, trimmed.
std::vector<std::string> Fragments(const std::string& utf8) {
  std::vector<std::string> pieces;
  std::string piece;
  auto flush = [&] {
    std::string trimmed = CollapseBlanks(piece);
    if (!trimmed.empty() && trimmed[0] == ' ') trimmed.erase(0, 1);
    if (!trimmed.empty()) pieces.push_back(trimmed);
    piece.clear();
  };
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c == '%' && i + 1 < utf8.size()) {
      flush();
      ++i;
    } else if (c < 0x20) {
      flush();
    } else {
      piece += static_cast<char>(c);
    }
  }
  flush();
  return pieces;
}

TEST(Manual, NamesEveryConsoleText) {
  // The table holds every text the header declares.
  std::string header = ReadSource("src/common/messages.h");
  std::regex declaration(R"(extern const char k\w+\[\];)");
  ptrdiff_t declared = std::distance(std::sregex_iterator(header.begin(), header.end(), declaration),
                                     std::sregex_iterator());
  ASSERT_GT(declared, 10);
  EXPECT_EQ(declared, kConsoleTextCount) << "a text of messages.h is missing from kConsoleTexts";

  std::string page = Joined(Section(Page(), "DIAGNOSTICS"));
  for (int i = 0; i < kConsoleTextCount; ++i) {
    SCOPED_TRACE(kConsoleTexts[i].name);
    for (const std::string& fragment : Fragments(SjisToUtf8(kConsoleTexts[i].text))) {
      EXPECT_NE(page.find(fragment), std::string::npos) << "not in DIAGNOSTICS: " << fragment;
    }
  }
}

// The version in both pages' headers is the one the usage text shows.
TEST(Manual, CarriesTheProgramsVersion) {
  std::smatch m;
  std::string usage = kUsageText;
  ASSERT_TRUE(std::regex_search(usage, m, std::regex(R"(Ver\.(\S+))")));
  const std::string version = m[1];
  for (const char* page : {"doc/zemrak.1", "doc/zemrak.ja.1"}) {
    SCOPED_TRACE(page);
    std::string source = ReadSource(page);
    std::smatch header;
    ASSERT_TRUE(std::regex_search(source, header, std::regex(R"((^|\n)\.TH [^\n]*)")));
    EXPECT_NE(header.str().find("\"zemrak " + version + "\""), std::string::npos) << header.str();
  }
}

// The switches are what the command line takes without calling the
// argument a wrong parameter.
TEST(Manual, NamesEverySwitchInBothForms) {
  std::string wrong = kMsgWrongParameter;
  wrong = wrong.substr(wrong.find("%s") + 2);
  std::vector<char> switches;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    ResetRunState("/nonexistent-zemrak-dir/", "");
    char argument[] = {'/', letter, '\0'};
    char program[] = "zemrak";
    char* argv[] = {program, argument, nullptr};
    ParseCommandLine(2, argv);
    if (FakeConsoleOutput().find(wrong) == std::string::npos) switches.push_back(letter);
  }
  ResetRunState();
  EXPECT_EQ(switches, (std::vector<char>{'f', 'p', 's'}));

  std::string options = Joined(Section(Page(), "OPTIONS"));
  for (char letter : switches) {
    for (const char* prefix : {"/", "-"}) {
      std::string form = prefix + std::string(1, letter);
      EXPECT_NE(options.find(form), std::string::npos) << "not in OPTIONS: " << form;
    }
  }
}

// The requests for help that give the usage text are the ones the page
// names, in OPTIONS and in DIAGNOSTICS.
TEST(Manual, NamesTheRequestsForHelp) {
  std::string options = Joined(Section(Page(), "OPTIONS"));
  std::string diagnostics = Joined(Section(Page(), "DIAGNOSTICS"));
  for (const char* help : {"--help", "-h", "-?", "/?"}) {
    SCOPED_TRACE(help);
    EXPECT_NE(options.find(help), std::string::npos) << "not in OPTIONS";
    EXPECT_NE(diagnostics.find(help), std::string::npos) << "not in DIAGNOSTICS";
  }
}

// Every example file is named on the page, and the template of the Vim
// profile is the one TEMPLATE shows (each tab written <tab>).
TEST(Manual, NamesTheExampleFilesAndTheVimTemplate) {
  std::string page = Joined(Page());
  for (const char* example : {"zemrak.ini", "uputfile.lst", "uputdata.lst", "keyword.lst", "vim/zemrak.ini"}) {
    EXPECT_NE(page.find(example), std::string::npos) << "the page does not name " << example;
    EXPECT_FALSE(ReadSource(std::string("doc/examples/") + example).empty()) << "no doc/examples/" << example;
  }
  char format[256];
  const std::string profile = std::string(ZEMRAK_SOURCE_DIR) + "/doc/examples/vim/zemrak.ini";
  ASSERT_EQ(ReadProfileString("ZEMRAK", "OutputFormat", "", format, sizeof format - 1, profile.c_str()), 1);
  std::string shown;
  for (const char* c = format; *c != '\0'; ++c) shown += *c == '\t' ? std::string("<tab>") : std::string(1, *c);
  EXPECT_EQ(shown, "[data]<tab>[dir][file]<tab>[num]");
  std::string templates = Joined(Section(Page(), "TEMPLATE"));
  EXPECT_NE(templates.find(".B " + shown), std::string::npos) << shown;
}

TEST(Manual, NamesEveryProfileKeyWithItsDefault) {
  std::vector<std::string> profile = Section(Page(), "PROFILE");
  for (const ProfileKey& key : kProfileKeys) {
    SCOPED_TRACE(key.name);
    const std::string name = key.name;
    std::string defaultText;
    if (key.kind == KeyKind::kFlag) defaultText = key.flagDefault == 1 ? "on" : "off";
    else defaultText = *key.defaultText == '\0' ? "empty" : key.defaultText;
    // The key's own entry: a .TP tag that begins with the key's name.
    bool found = false;
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
      if (profile[i] != ".TP" || profile[i + 1].find(" " + name + " ") == std::string::npos) {
        continue;
      }
      found = true;
      EXPECT_NE(profile[i + 1].find("default " + defaultText), std::string::npos) << profile[i + 1];
    }
    EXPECT_TRUE(found) << "no entry in PROFILE";
  }
}

}  // namespace
