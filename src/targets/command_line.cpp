#include "targets/command_line.h"

#include "common/messages.h"
#include "common/report.h"
#include "common/text.h"
#include "common/text_file.h"
#include "config/settings.h"
#include "platform/platform.h"
#include "targets/file_search.h"
#include "targets/list_file.h"
#include "targets/name_list.h"

namespace {

// Every entry of a response file is a file spec; switches and further
// response files are not recognised inside one.
void ExpandResponseFile(const char* name) {
  if (!PlatformExists(name)) {
    ReportError(kMsgNotFound, name);
    return;
  }
  TextFile file;
  if (!TextFileOpenStream(file, name)) {
    ReportError(kMsgNotOpened, name);
    return;
  }
  char piece[kPieceBufferSize];
  while (TextFileReadPiece(file, piece)) {
    char* cursor = piece;
    while (char* spec = TakeNextName(cursor)) {
      FoldLower(spec);
      ExpandFileSpec(TargetFiles, spec);
    }
  }
  TextFileClose(file);
}

}  // namespace

void ParseCommandLine(int argc, char** argv) {
  // First pass: every switch takes effect before the first spec is expanded.
  for (int i = 1; i < argc; ++i) {
    char* argument = argv[i];
    FoldLower(argument);
    if (!HostIsSwitch(argument)) continue;
    switch (argument[1]) {
      case 'f':
        break;  // a response file, read in the second pass
      case 'p':
        SwitchOnPauseEveryFile();
        argument[0] = '\0';
        break;
      case 's':
        SwitchOnSearchSubDir();
        argument[0] = '\0';
        break;
      default:
        ConsolePrint(kMsgWrongParameter, argument);
        argument[0] = '\0';
        break;
    }
  }
  // Second pass: specs and response files in the order they stand.
  BeginSpecBatch();
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (argument[0] == '\0') continue;
    if (HostIsSwitch(argument))
      ExpandResponseFile(argument + 2);
    else
      ExpandFileSpec(TargetFiles, argument);
  }
  EndSpecBatch();
}
