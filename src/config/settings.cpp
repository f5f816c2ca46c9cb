#include "config/settings.h"

#include "platform/platform.h"

SettingsRecord Settings;

void SetDefaultSettings() {
  static char rootDir[2];
  rootDir[0] = HostSeparator();
  rootDir[1] = '\0';
  Settings.SearchSubDir = 0;
  Settings.PauseEveryFile = 0;
  Settings.CommentNest = 1;
  Settings.CommentBCPL = 0;
  Settings.Function = 1;
  Settings.Global = 1;
  Settings.Define = 1;
  Settings.InnerStruct = 1;
  Settings.Extern = 0;
  Settings.Label = 1;
  Settings.Include = 1;
  Settings.OutputFileName = "tags";
  Settings.OutputFormat = "[file]([num]):[data]";
  Settings.IncludeDir = rootDir;
  Settings.UnputDataLength = 0;
}
