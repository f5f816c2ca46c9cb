/*
 * Copies linked name lists into vectors that tests can compare, and puts the global run state back
 * to a known start. HeldNames follows the links, and AddedNames reorders its result. ResetRunState
 * also clears the fake console and the recorded file calls, so earlier output does not count
 * towards the next test.
 */
#include "test_support.h"

#include "config/settings.h"
#include "output/tag_writer.h"
#include "platform/console_fake.h"
#include "platform/files_recording.h"
#include "scan/input.h"
#include "scan/shared_state.h"
#include "scan/source_file.h"
#include "targets/name_list.h"

std::vector<std::string> HeldNames(const NameList& list) {
  std::vector<std::string> held;
  for (const NameNode* node = list.first; node != nullptr; node = node->next) held.push_back(node->name);
  return held;
}

std::vector<std::string> AddedNames(const NameList& list) {
  std::vector<std::string> held = HeldNames(list);
  std::vector<std::string> added;
  if (!held.empty()) {
    added.push_back(held[0]);
    // Walks back and stops before index 0, which is already copied: held A, D, C, B becomes A, B,
    // C, D.
    for (size_t i = held.size(); i > 1; --i) added.push_back(held[i - 1]);
  }
  return added;
}

void ResetRunState(const char* currentDir, const char* programDir) {
  SetDefaultSettings();
  ListReset(TargetFiles);
  ListReset(DoneFiles);
  ForgetOpenedFiles();
  ListReset(SkipNames);
  ListReset(TypeNames);
  // The accessor returns a reference, so this assignment clears the stored frame pointer itself.
  CurrentFrame() = nullptr;
  // A frame a test makes itself is scanned for real.
  ThisScanThread().effects = RunEffects;
  PendingChar() = 0;
  ResetTagWriter();
  FakeConsoleReset();
  ResetRecordedFiles();
  CurrentDir = currentDir;
  ProgramDir = programDir;
}
