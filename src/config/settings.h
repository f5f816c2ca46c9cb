// The one program-wide record of the options of a run.
#pragma once

#include <cstdint>

struct SettingsRecord {
  // Flags: exactly 0 or 1 after loading; read as "on" only when 1.
  int16_t SearchSubDir;    // SearchSubDir, and /s: specs searched in subdirectories
  int16_t PauseEveryFile;  // PauseEveryFile, and /p: ask before each file
  int16_t CommentNest;     // CommentNest: block comments nest
  int16_t CommentBCPL;     // CommentBCPL: // starts a comment to the end of the line
  int16_t Function;        // Function: function definitions are tagged
  int16_t Global;          // Global: file-scope declarators and struct tags are tagged
  int16_t Define;          // Define: #define names are tagged
  int16_t InnerStruct;     // InnerStruct: struct and union members are tagged
  int16_t Extern;          // Extern: declarations with extern are tagged too
  int16_t Label;           // Label: goto labels are tagged
  int16_t Include;         // Include: #include is followed
  // Strings, owned for the whole run.
  const char* OutputFileName;  // OutputFileName: path of the tags file
  const char* OutputFormat;    // OutputFormat: template of a tag line, lower case
  const char* IncludeDir;      // IncludeDir: only when Include is 1; ends in a separator
  // Number.
  int16_t UnputDataLength;     // UnputDataLength: 0..32; names this long or shorter are dropped
};

// Written by LoadSettings, then /s and /p in ParseCommandLine; read-only after.
extern SettingsRecord Settings;

// Every field at the default it takes when the profile does not give it
// (IncludeDir a single separator). For tests and for LoadSettings' defaults.
void SetDefaultSettings();
