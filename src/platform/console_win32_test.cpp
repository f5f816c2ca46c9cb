// The real Windows console and keyboard services. Each case starts this
// program again as a child ("--child NAME") with standard input and output
// redirected to files, and looks at what the child wrote and how it ended.
#include "platform/platform.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// ---- In the child --------------------------------------------------------

void ChildWrite() {
  PlatformStart();
  const char text[] = "\x83\x5E\x83\x4F\n\x1b[1K\r";  // タグ, a line break, the erase sequence
  ConsoleWriteText(text, sizeof text - 1);
  const char name[] = "c:\\\x95\x5C\\a.c\n";  // a name is written as it is, line feed and all
  ConsoleWriteName(name, sizeof name - 1);
  ConsoleFlush();
  // More than the output buffer holds, and no flush before the exit.
  std::string many(10000, 'n');
  ConsoleWriteName(many.data(), many.size());
  ConsoleWriteText("end\n", 4);
  PlatformExit(0x1FF);
}

void ChildKeys() {
  PlatformStart();
  KeyboardDrain();  // must leave redirected input alone
  KeyboardWaitEscapeRelease();  // no key is held: returns at once
  std::string report = std::to_string(KeyboardEscapeHeld()) + " " + std::to_string(KeyboardPollKey());
  for (int i = 0; i < 5; ++i) report += " " + std::to_string(KeyboardReadKey());
  report += "\n";
  ConsoleWriteText(report.data(), report.size());
  PlatformExit(0);
}

// ---- In the test ---------------------------------------------------------

struct ChildRun {
  DWORD status = 0xFFFFFFFF;
  std::string output;
};

std::wstring TempFileName() {
  wchar_t directory[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, directory);
  GetTempFileNameW(directory, L"zcw", 0, name);
  return name;
}

HANDLE Inheritable(const std::wstring& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs the child scenario with standard input read from a file holding input,
// or from NUL when input is null.
ChildRun RunChild(const char* scenario, const char* input, size_t inputLength = 0) {
  ChildRun run;
  std::wstring inputPath = L"NUL";
  if (input != nullptr) {
    inputPath = TempFileName();
    HANDLE file = Inheritable(inputPath, GENERIC_WRITE, CREATE_ALWAYS);
    DWORD written = 0;
    WriteFile(file, input, static_cast<DWORD>(inputLength), &written, nullptr);
    CloseHandle(file);
  }
  std::wstring outputPath = TempFileName();
  HANDLE in = Inheritable(inputPath, GENERIC_READ, OPEN_EXISTING);
  HANDLE out = Inheritable(outputPath, GENERIC_WRITE, CREATE_ALWAYS);
  EXPECT_NE(in, INVALID_HANDLE_VALUE);
  EXPECT_NE(out, INVALID_HANDLE_VALUE);

  wchar_t self[MAX_PATH + 1];
  GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
  std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --child ";
  commandLine.append(scenario, scenario + std::strlen(scenario));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION child = {};
  bool started = CreateProcessW(self, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                nullptr, &startup, &child);
  EXPECT_TRUE(started);
  CloseHandle(in);
  CloseHandle(out);
  if (started) {
    // A child that hangs is killed, so that its test fails instead of the
    // whole run waiting on it.
    DWORD waited = WaitForSingleObject(child.hProcess, 60000);
    EXPECT_EQ(waited, WAIT_OBJECT_0) << "the child hangs";
    if (waited != WAIT_OBJECT_0) {
      TerminateProcess(child.hProcess, 0xDEAD);
      WaitForSingleObject(child.hProcess, INFINITE);
    }
    GetExitCodeProcess(child.hProcess, &run.status);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
  }

  HANDLE result = CreateFileW(outputPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(result, buffer, sizeof buffer, &got, nullptr) && got > 0) run.output.append(buffer, got);
  CloseHandle(result);
  DeleteFileW(outputPath.c_str());
  if (input != nullptr) DeleteFileW(inputPath.c_str());
  return run;
}

}  // namespace

TEST(ConsoleWin32, RedirectedOutputGetsTheBytesWithCrLfLineEnds) {
  ChildRun run = RunChild("write", nullptr);
  EXPECT_EQ(run.status, 255u);  // the low byte of 0x1FF
  const std::string head = "\x83\x5E\x83\x4F\r\n\x1b[1K\rc:\\\x95\x5C\\a.c\n";
  const std::string tail = "end\r\n";
  ASSERT_EQ(run.output.size(), head.size() + 10000 + tail.size());
  EXPECT_EQ(run.output.substr(0, head.size()), head);
  EXPECT_EQ(run.output.substr(head.size(), 10000), std::string(10000, 'n'));
  EXPECT_EQ(run.output.substr(head.size() + 10000), tail);
}

TEST(ConsoleWin32, RedirectedInputIsReadByteByByteAndNoKeyIsEverHeld) {
  const struct {
    const char* name;
    const char* input;
    size_t length;
    const char* report;
  } cases[] = {
      {"keys from a file", "x\r\x1b", 3, "0 0 120 13 27 -1 -1\r\n"},
      {"input from NUL", nullptr, 0, "0 0 -1 -1 -1 -1 -1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChildRun run = RunChild("keys", c.input, c.length);
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(run.output, c.report);
  }
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
    if (std::strcmp(argv[2], "write") == 0) ChildWrite();
    if (std::strcmp(argv[2], "keys") == 0) ChildKeys();
    return 100;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
