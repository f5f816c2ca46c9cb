#include "driver/driver.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/memory.h"
#include "common/messages.h"
#include "common/report.h"
#include "common/split_path.h"
#include "common/text.h"
#include "config/load_settings.h"
#include "config/settings.h"
#include "output/tag_writer.h"
#include "platform/platform.h"
#include "scan/ahead_policy.h"
#include "scan/parallel.h"
#include "scan/source_file.h"
#include "targets/command_line.h"
#include "targets/name_list.h"

static const char kProfileName[] = "zemrak.ini";

// The out-of-memory path: the tags file keeps the lines written so far.
static void CloseFilesForExit() { CloseTagFile(); }

static void SetProgramDir(const char* programPath) {
  std::string path = programPath;
  FoldLower(path);
  PathParts parts;
  SplitPath(path.c_str(), parts);
  std::string dir = parts.drive + parts.directory;
  if (dir.empty() && PlatformExecutableDirectory(dir)) FoldLower(dir);
  ProgramDir = DupOrDie(dir.c_str());
}

static void SetCurrentDir() {
  std::string dir;
  // A current directory that cannot be had (removed under the run) leaves
  // paths relative to wherever the process stands.
  if (!PlatformCurrentDirectory(dir)) dir = ".";
  FoldLower(dir);
  if (dir.empty() || !HostEndsInSeparator(dir.data(), dir.size())) dir += HostSeparator();
  CurrentDir = DupOrDie(dir.c_str());
}

// True for an argument that asks for the usage text: the switch h, ? or
// -help, in any case and with either switch character (--help, -h, -?, /?).
static bool IsHelpSwitch(const char* argument) {
  if (!HostIsSwitch(argument)) return false;
  const char* word = argument + 1;
  for (const char* help : {"h", "?", "-help"}) {
    if (std::strlen(word) == std::strlen(help) && EqualNoCase(word, help, std::strlen(help))) return true;
  }
  return false;
}

// ZEMRAK_THREADS, when it holds a number from 1 up; else the processors
// online. 1 is the serial run.
static unsigned ThreadsForRun() {
  static const unsigned kMostThreads = 256;
  const char* given = std::getenv("ZEMRAK_THREADS");
  if (given != nullptr && given[0] != '\0') {
    unsigned long count = 0;
    const char* p = given;
    while (*p >= '0' && *p <= '9' && count <= kMostThreads) count = count * 10 + static_cast<unsigned>(*p++ - '0');
    if (*p == '\0' && count >= 1) return count < kMostThreads ? static_cast<unsigned>(count) : kMostThreads;
  }
  return PlatformProcessorCount();
}

// ZEMRAK_SCAN_AHEAD=always: the threads asked for scan ahead even where that
// does not pay, for tests and measurements of the parallel run itself.
static bool ScanAheadAlways() {
  const char* given = std::getenv("ZEMRAK_SCAN_AHEAD");
  return given != nullptr && std::strcmp(given, "always") == 0;
}

void ProcessTargets(unsigned threads, void (*whenScannedAhead)(), long long bytes) {
  // With PauseEveryFile nothing is read before its turn: a file may be
  // edited while the prompt waits. Otherwise the files are scanned ahead on
  // other threads; one thread reads nothing ahead.
  bool parallel = false;
  if (Settings.PauseEveryFile != 1) {
    parallel = StartScanningAhead(threads, TargetFiles, bytes);
    if (parallel && whenScannedAhead != nullptr) {
      WaitForScansAhead();
      whenScannedAhead();
    }
  }
  while (TargetFiles.first != nullptr) {
    ProcessSourceFile(TargetFiles.first->name);
    if (parallel) TargetDone();
    ListReleaseFirst(TargetFiles);
  }
  if (parallel) StopScanningAhead();
}

int ZemrakMain(int argc, char** argv) {
  PlatformStart();
  SetOutOfMemoryHook(CloseFilesForExit);
  std::set_new_handler(HandleAllocationFailure);

  // No arguments, or a lone request for help: the usage text, and nothing
  // else is looked at.
  if (argc < 2 || (argc == 2 && IsHelpSwitch(argv[1]))) {
    ConsoleWriteText(kUsageText, std::strlen(kUsageText));
    return -1;
  }
  SetProgramDir(argv[0]);
  SetCurrentDir();

  std::string profile = std::string(CurrentDir) + kProfileName;
  if (!PlatformExists(profile.c_str())) profile = std::string(ProgramDir) + kProfileName;
  LoadSettings(profile.c_str());

  unsigned threads = ThreadsForRun();
  ParseCommandLine(argc, argv);
  if (TargetFiles.first == nullptr) {
    ReportError(kMsgNoFileFound);
    return -1;
  }

  ConsoleWriteText(kStartBanner, std::strlen(kStartBanner));
  ConsoleFlush();
  // The bytes the rule reckons size the parallel run's tables, also when
  // the threads asked scan ahead whatever the rule says.
  TargetsAtHand seen;
  unsigned scanWith = ThreadsForTargets(threads, TargetFiles, &seen);
  if (ScanAheadAlways()) scanWith = threads;
  ProcessTargets(scanWith, nullptr, ReckonedBytes(seen));

  return FinishTagFile() ? 0 : 1;
}
