// The whole scan of a source file and the files it includes: bytes in, tags
// bytes out. The first four bytes of the input choose the settings, the
// template and the keyboard's answers; the rest is cut into up to eight
// files, f0.c (the target) and f1.h to f7.h, which may include each other
// by name, in quotes or in angle brackets.
//
// Checked after every run: each line of the tags file ends in CR LF and is
// exactly what the template makes of one WriteTag call that passed the
// length filter, in order; every name is a word that starts with a letter
// or an underscore and stands in the text of the file it is tagged in; no
// line number is 0 or beyond that file's line count plus one; no frame or
// pushed-back character is left over; with the keyboard left alone, the
// files as targets of a parallel run give the bytes of a serial run; and,
// when a header bit asks for it, the same files written with a CR after
// every byte and a Ctrl-Z and junk after their end give the very same tags.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "config/settings.h"
#include "driver/driver.h"
#include "fuzz_support.h"
#include "output/tag_writer.h"
#include "platform/console_fake.h"
#include "platform/platform.h"
#include "scan/input.h"
#include "scan/source_file.h"
#include "targets/name_list.h"
#include "test_support.h"

namespace {

constexpr size_t kHeaderSize = 4;
constexpr size_t kFileCount = 8;

// The templates a run may use, with what each line must be for a tag of
// name found on line num of path.
struct TemplateCase {
  const char* text;
  std::string (*expected)(const std::string& path, const std::string& num, const std::string& name);
  bool suffixOnly;  // [file] stands before the expected text
};

const TemplateCase kTemplates[] = {
    {"[file]([num]):[data]",
     [](const std::string&, const std::string& num, const std::string& name) {
       return "(" + num + "):" + name;
     },
     true},
    {"[dir][file] [num] [data]",
     [](const std::string& path, const std::string& num, const std::string& name) {
       return path + " " + num + " " + name;
     },
     false},
    {"[data]\t[num]",
     [](const std::string&, const std::string& num, const std::string& name) {
       return name + "\t" + num;
     },
     false},
    {"[FILE]:[Num]:[DATA]",
     [](const std::string&, const std::string& num, const std::string& name) {
       return ":" + num + ":" + name;
     },
     true},
    {"[directory][file]([num]) [data] [line]",
     [](const std::string& path, const std::string& num, const std::string& name) {
       return path + "(" + num + ") " + name + " ";
     },
     false},
    {"[file]:[num",
     [](const std::string&, const std::string& num, const std::string&) { return ":" + num; },
     true},
    {"",
     [](const std::string&, const std::string&, const std::string&) { return std::string(); },
     false},
    {"x]y[[data]][data]",
     [](const std::string&, const std::string&, const std::string& name) { return "x]y]" + name; },
     false},
};

const char* const kTypeWords[] = {"int",    "char", "void", "static", "unsigned", "return", "goto",
                                  "enum",   "case", "default", "long", "short", "const", "register"};

struct Setup {
  bool ready = false;
  std::string root;
  std::string tagsPath;
  std::vector<std::string> paths;
};

Setup& TheSetup() {
  static Setup setup;
  if (!setup.ready) {
    setup.root = FuzzRoot();
    setup.tagsPath = setup.root + "tags";
    for (size_t i = 0; i < kFileCount; ++i)
      setup.paths.push_back(setup.root + "f" + std::to_string(i) + (i == 0 ? ".c" : ".h"));
    // Nodes freed by ListReset, so a million runs do not pile up arena blocks.
    DoneFiles.releasable = true;
    TypeNames.releasable = true;
    SkipNames.releasable = true;
    setup.ready = true;
  }
  return setup;
}

bool Bit(uint8_t byte, int bit) { return ((byte >> bit) & 1) != 0; }

// The file's text as the scanner read it, through the same file services
// (so a name spelled in another case finds the same file).
std::string TextOf(const std::string& fileName) {
  std::string raw;
  int handle = PlatformOpenRead(fileName.c_str());
  FUZZ_CHECK(handle >= 0, "a tagged file cannot be read again: " + fileName);
  char block[4096];
  long n;
  while ((n = PlatformRead(handle, block, sizeof block)) > 0) raw.append(block, static_cast<size_t>(n));
  PlatformClose(handle);
  return TextModeView(raw);
}

size_t LineCount(const std::string& text) {
  size_t lines = 1;
  for (char c : text)
    if (c == '\n') ++lines;
  return lines;
}

// The files written and the settings of the header in place for a run.
void PrepareRun(const Setup& setup, const uint8_t* header, const std::vector<std::string>& files,
                const TemplateCase& templ) {
  // Every file is written in every run, empty when the input has no text
  // for it, so the directory's listing is the same from run to run.
  for (size_t i = 0; i < kFileCount; ++i)
    WriteFileOrDie(setup.paths[i], i < files.size() ? files[i] : std::string());
  WriteFileOrDie(setup.tagsPath, "");

  ResetRunState(setup.root.c_str(), setup.root.c_str());
  const uint8_t flags = header[0], more = header[1], choice = header[2], escape = header[3];
  WritableSettings.CommentNest = Bit(flags, 0);
  WritableSettings.CommentBCPL = Bit(flags, 1);
  WritableSettings.Function = Bit(flags, 2);
  WritableSettings.Global = Bit(flags, 3);
  WritableSettings.Define = Bit(flags, 4);
  WritableSettings.InnerStruct = Bit(flags, 5);
  WritableSettings.Extern = Bit(flags, 6);
  WritableSettings.Label = Bit(flags, 7);
  WritableSettings.Include = Bit(more, 0);
  WritableSettings.PauseEveryFile = Bit(more, 1);
  int lengthCode = more >> 3;  // 0..31: half the runs keep every name
  WritableSettings.UnputDataLength = static_cast<int16_t>(lengthCode < 16 ? 0 : (lengthCode - 16) * 32 / 15);
  WritableSettings.OutputFormat = templ.text;
  WritableSettings.OutputFileName = setup.tagsPath.c_str();
  WritableSettings.IncludeDir = Settings.Include == 1 ? setup.root.c_str() : nullptr;
  for (const char* word : kTypeWords) ListAdd(TypeNames, word);

  // The pause prompt reads Return or a key it ignores; once the script is
  // used up it reads the end of input, which declines the file.
  std::vector<int> keys;
  for (int bit = 3; bit < 8; ++bit) keys.push_back(Bit(choice, bit) ? 0x0D : 'x');
  FakeKeyboardSetKeys(keys);
  if (Bit(more, 2)) {
    std::vector<int> answers;
    for (int bit = 0; bit < 8; ++bit) answers.push_back(Bit(escape, bit) ? 1 : 0);
    FakeKeyboardSetEscapeAnswers(answers);
  }
}

// One run over files with the settings of the header; the tags asked for
// stand in RecordedTags() afterwards. Returns what ProcessSourceFile gave.
int ScanFiles(const Setup& setup, const uint8_t* header, const std::vector<std::string>& files,
              const TemplateCase& templ) {
  PrepareRun(setup, header, files, templ);
  SetTagRecording(true);
  int result = ProcessSourceFile(setup.paths[0].c_str());
  SetTagRecording(false);
  CloseTagFile();
  return result;
}

// A run with every file a target, f0.c first, on threads threads as the
// driver makes it (each record made before the first file's turn): the
// tags file's bytes and the console's.
void EveryRecordMade() {}

std::string RunAllAsTargets(const Setup& setup, const uint8_t* header, const std::vector<std::string>& files,
                            const TemplateCase& templ, unsigned threads) {
  PrepareRun(setup, header, files, templ);
  for (const std::string& path : setup.paths) ListAdd(TargetFiles, path.c_str());
  ProcessTargets(threads, EveryRecordMade);
  CloseTagFile();
  return ReadFileBytes(setup.tagsPath) + "\n--- console ---\n" + FakeConsoleOutput();
}

// The same text as the system reads it: a CR after every byte, and after
// the end a Ctrl-Z followed by the text once more.
std::string WithCarriageReturnsAndCtrlZ(const std::string& file) {
  std::string out;
  for (char c : file) {
    out.push_back(c);
    out.push_back('\r');
  }
  out.push_back('\x1a');
  return out + file;
}

bool SameTags(const std::vector<RecordedTag>& a, const std::vector<RecordedTag>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].fileName != b[i].fileName || a[i].lineNumber != b[i].lineNumber || a[i].name != b[i].name)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderSize) return 0;
  Setup& setup = TheSetup();
  std::vector<std::string> files =
      SplitInput(data + kHeaderSize, size - kHeaderSize, kFileCount);
  const TemplateCase& templ = kTemplates[data[2] % (sizeof kTemplates / sizeof kTemplates[0])];

  int result = ScanFiles(setup, data, files, templ);
  FUZZ_CHECK(result == 1, "the target file was not processed");
  FUZZ_CHECK(CurrentFrame() == nullptr, "a frame is left after the run");
  FUZZ_CHECK(PendingChar() == 0, "a character is left pending: " + std::to_string(PendingChar()));

  std::map<std::string, std::string> texts;
  std::vector<const RecordedTag*> written;
  for (const RecordedTag& tag : RecordedTags()) {
    const std::string& name = tag.name;
    FUZZ_CHECK(!name.empty(), "an empty name was tagged in " + tag.fileName);
    unsigned char first = static_cast<unsigned char>(name[0]);
    FUZZ_CHECK(IsWordByte(first) && !(first >= '0' && first <= '9'),
               "the name " + name + " does not start with a letter or underscore");
    for (unsigned char c : name) FUZZ_CHECK(IsWordByte(c), "the name " + name + " holds a non-word byte");
    auto known = texts.find(tag.fileName);
    if (known == texts.end()) known = texts.emplace(tag.fileName, TextOf(tag.fileName)).first;
    FUZZ_CHECK(known->second.find(name) != std::string::npos,
               "the name " + name + " does not stand in " + tag.fileName);
    FUZZ_CHECK(tag.lineNumber >= 1 && tag.lineNumber <= LineCount(known->second),
               "line " + std::to_string(tag.lineNumber) + " of " + name + " beyond the " +
                   std::to_string(LineCount(known->second)) + " lines of " + tag.fileName);
    if (static_cast<long>(name.size()) > Settings.UnputDataLength) written.push_back(&tag);
  }

  std::string bytes = ReadFileBytes(setup.tagsPath);
  std::vector<std::string> lines;
  FUZZ_CHECK(SplitTagLines(bytes, lines), "a tags line does not end in CR LF: " + bytes);
  FUZZ_CHECK(lines.size() == written.size(),
             std::to_string(lines.size()) + " lines for " + std::to_string(written.size()) + " tags");
  for (size_t i = 0; i < lines.size(); ++i) {
    const RecordedTag& tag = *written[i];
    std::string expected = templ.expected(tag.fileName, std::to_string(tag.lineNumber), tag.name);
    bool ok = templ.suffixOnly
                  ? lines[i].size() >= expected.size() &&
                        lines[i].compare(lines[i].size() - expected.size(), expected.size(), expected) == 0
                  : lines[i] == expected;
    FUZZ_CHECK(ok, "line " + std::to_string(i + 1) + " is \"" + lines[i] + "\", expected \"" +
                       expected + "\" from template \"" + templ.text + "\"");
  }

  // A parallel run gives the serial run's bytes, the keyboard left alone
  // (the keys are asked for at other moments there).
  const bool keyboardUsed = Bit(data[1], 1) || Bit(data[1], 2);
  if (!keyboardUsed) {
    const unsigned threads = 2 + (data[3] >> 1) % 4;
    std::string serial = RunAllAsTargets(setup, data, files, templ, 1);
    std::string parallel = RunAllAsTargets(setup, data, files, templ, threads);
    FUZZ_CHECK(parallel == serial, "a run on " + std::to_string(threads) + " threads gives\n" + parallel +
                                       "\nwhere the serial run gives\n" + serial);
  }

  // Text mode drops every CR and ends the file at the first Ctrl-Z: with
  // the keyboard left alone, the same files so written give the same tags.
  if (!keyboardUsed && Bit(data[3], 0)) {
    std::vector<RecordedTag> plain = RecordedTags();
    std::vector<std::string> written;
    for (const std::string& file : files) written.push_back(WithCarriageReturnsAndCtrlZ(file));
    ScanFiles(setup, data, written, templ);
    FUZZ_CHECK(SameTags(plain, RecordedTags()),
               std::to_string(plain.size()) + " tags, and " + std::to_string(RecordedTags().size()) +
                   " once CRs and a Ctrl-Z are added");
    FUZZ_CHECK(ReadFileBytes(setup.tagsPath) == bytes, "the tags file differs once CRs and a Ctrl-Z are added");
  }
  return 0;
}
