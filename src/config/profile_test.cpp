/*
 * Checks ReadProfileString and ParseSwitch against tables of cases. The lookup cases write a real
 * profile into a temporary directory, read it through LookUp and compare both the return value and
 * the text left in the buffer. They pin down the loose matching that callers have to reckon with,
 * such as keys matched by prefix, keys found outside their section and comments that cut a value.
 */
#include "config/profile.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

struct Lookup {
  int result;
  std::string value;
};

// The word dflt stands in none of the profiles, so finding it in the buffer shows that the default
// was copied.
Lookup LookUp(const std::string& path, const char* key, int size = 80,
              const char* defaultValue = "dflt") {
  // One byte more than size, for the terminator, and filled with '#' so that a missing terminator
  // shows as extra characters in the value.
  std::string buffer(static_cast<size_t>(size) + 1, '#');
  Lookup out;
  out.result = ReadProfileString("ZEMRAK", key, defaultValue, &buffer[0], size, path.c_str());
  out.value = buffer.c_str();
  return out;
}

}  // namespace

TEST(ReadProfileString, LinesAndKeys) {
  struct Case {
    const char* name;
    const char* profile;
    const char* key;
    int result;
    const char* value;
  };
  // Rows with a later header [X] show whether the first header opened the section. [ZEMRAKS] does,
  // as only its start is compared, so [X] ends the search and Function gives 0 and dflt. ;[ZEMRAK]
  // is emptied as a comment, so [X] is passed over and the key below it is found.
  const Case cases[] = {
      {"equals", "[ZEMRAK]\nFunction=off\n", "Function", 1, "off"},
      {"spaced equals", "[ZEMRAK]\nFunction = off\n", "Function", 1, "off"},
      {"space only", "[ZEMRAK]\nFunction off\n", "Function", 1, "off"},
      {"double equals", "[ZEMRAK]\nFunction==off\n", "Function", 1, "off"},
      {"mixed run of = and blanks", "[ZEMRAK]\nFunction = = off\n", "Function", 1, "off"},
      {"comment keeps the blank before it", "[ZEMRAK]\nFunction=off ;comment\n", "Function", 1,
       "off "},
      {"comment mid-value", "[ZEMRAK]\nOutputFormat=[file];[data]\n", "OutputFormat", 1, "[file]"},
      {"trailing tab kept", "[ZEMRAK]\nFunction=off\t\n", "Function", 1, "off\t"},
      {"tab after the key starts the value", "[ZEMRAK]\nFunction\t=off\n", "Function", 1, "\t=off"},
      {"CR LF line ends", "[ZEMRAK]\r\nFunction=on\r\nLabel=off\r\n", "Label", 1, "off"},
      {"leading blanks", "[ZEMRAK]\n   Function=off\n", "Function", 1, "off"},
      {"leading tab", "[ZEMRAK]\n\tFunction=off\n", "Function", 0, "dflt"},
      {"first letter in another case", "[ZEMRAK]\nfunction=off\n", "Function", 0, "dflt"},
      {"other letters in another case", "[ZEMRAK]\nFUNCTION=off\n", "Function", 1, "off"},
      {"empty value", "[ZEMRAK]\nFunction=\n", "Function", 1, ""},
      {"key is a prefix", "[ZEMRAK]\nGlobals=off\n", "Global", 1, "s=off"},
      {"longer key first", "[ZEMRAK]\nIncludeDir=c:\\inc\nInclude=off\n", "Include", 1,
       "Dir=c:\\inc"},
      {"first match wins", "[ZEMRAK]\nLabel=on\nLabel=off\n", "Label", 1, "on"},
      {"key above the header", "Function=off\n[ZEMRAK]\n", "Function", 1, "off"},
      {"key in an earlier section", "[OTHER]\nFunction=off\n[ZEMRAK]\n", "Function", 1, "off"},
      {"key after the next header", "[ZEMRAK]\nLabel=on\n[OTHER]\nFunction=off\n", "Function", 0,
       "dflt"},
      {"second zemrak header ends it too", "[ZEMRAK]\n[ZEMRAK]\nFunction=off\n", "Function", 0,
       "dflt"},
      {"header in small letters", "[zemrak]\nLabel=on\n[X]\nFunction=off\n", "Function", 0, "dflt"},
      {"header without bracket", "[ZEMRAK\nLabel=on\n[X]\nFunction=off\n", "Function", 0, "dflt"},
      {"header with more letters", "[ZEMRAKS]\nLabel=on\n[X]\nFunction=off\n", "Function", 0,
       "dflt"},
      // A blank after the bracket: this header does not open the section, so
      // the next header does not end a search that never began.
      {"header with a blank", "[ ZEMRAK]\nLabel=on\n[X]\nFunction=off\n", "Function", 1, "off"},
      {"comment line", "[ZEMRAK]\n;Function=off\nFunction=on\n", "Function", 1, "on"},
      {"commented header", ";[ZEMRAK]\nLabel=on\n[X]\nFunction=off\n", "Function", 1, "off"},
      {"Ctrl-Z ends the file", "[ZEMRAK]\nLabel=on\n\x1A" "Function=off\n", "Function", 0, "dflt"},
      {"last line without a line end", "[ZEMRAK]\nFunction=off", "Function", 1, "off"},
      {"missing key", "[ZEMRAK]\nLabel=on\n", "Function", 0, "dflt"},
      {"empty file", "", "Function", 0, "dflt"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.Write("zemrak.ini", c.profile);
    Lookup got = LookUp(path, c.key);
    EXPECT_EQ(got.result, c.result);
    EXPECT_EQ(got.value, c.value);
  }
}

// Sizes and places: a value or default cut to the size asked for, a line
// longer than a piece going on as a line of its own (its tail can be taken
// for a key line), and a profile that is missing or a directory.
TEST(ReadProfileString, SizesLongLinesAndPlaces) {
  enum Place { kFile, kMissing, kDirectory };
  struct Case {
    const char* name;
    Place place;
    std::string profile;
    const char* key;
    int size;
    const char* defaultValue;
    int result;
    std::string value;
  };
  // X= and 252 letters make 254 characters, and the rows expect the first piece to end right
  // there, so that the next one begins with Label=off. One letter more would put an 'a' before
  // Label and hide the key.
  const std::string longLine = "[ZEMRAK]\nX=" + std::string(252, 'a') + "Label=off\n";
  // Size does not count the terminator: offandmore at size 8 becomes offandmo, and size 0 leaves
  // an empty text. X is read with size 300 so that the piece, not the size, ends its value.
  const Case cases[] = {
      {"tail of a long line read as a key line", kFile, longLine, "Label", 80, "dflt", 1, "off"},
      {"the long line's own value is its first piece", kFile, longLine, "X", 300, "dflt", 1,
       std::string(252, 'a')},
      {"value cut to size", kFile, "[ZEMRAK]\nFunction=offandmore\n", "Function", 8, "dflt", 1, "offandmo"},
      {"default cut to size", kFile, "[ZEMRAK]\nFunction=offandmore\n", "Missing", 3, "defaulttext", 0,
       "def"},
      {"size 0", kFile, "[ZEMRAK]\nFunction=offandmore\n", "Missing", 0, "defaulttext", 0, ""},
      {"missing file", kMissing, "", "Function", 80, "tags", 0, "tags"},
      {"a directory cannot be read as a profile", kDirectory, "", "Function", 80, "tags", 0, "tags"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each row, so that no zemrak.ini from an earlier row stands where
    // kMissing and kDirectory need the name free.
    TempDir dir;
    std::string path = dir.path + "zemrak.ini";
    if (c.place == kFile) dir.Write("zemrak.ini", c.profile);
    if (c.place == kDirectory) path = dir.MakeDir("zemrak.ini");
    Lookup got = LookUp(path, c.key, c.size, c.defaultValue);
    EXPECT_EQ(got.result, c.result);
    EXPECT_EQ(got.value, c.value);
  }
}

// ReadProfileString keeps a blank standing before a ';', so the line Function=on ;c hands over "on
// " with its blank. That gives -1 here, and LoadSettings then takes the flag's default.
TEST(ParseSwitch, Words) {
  struct Case {
    const char* text;
    int answer;
  };
  const Case cases[] = {
      {"on", 1},  {"ON", 1},   {"1", 1},     {"true", 1}, {"True", 1},   {"off", 0},
      {"OFF", 0}, {"0", 0},    {"false", 0}, {"FALSE", 0}, {"", -1},     {"yes", -1},
      {"2", -1},  {"on ", -1}, {" on", -1},  {"o", -1},   {"onn", -1},   {"10", -1},
  };
  for (const Case& c : cases) {
    // The quotes make an empty text and blanks at either end visible in a failure message.
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(ParseSwitch(c.text), c.answer);
  }
}
