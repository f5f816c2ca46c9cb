/*
 * Holds the options record and the rules that turn a key's text into a field. SetDefaultSettings
 * and LoadSettings share the number and directory helpers, so defaults and profile values end up
 * in the same form. The switches must come after LoadSettings, which overwrites both flags.
 */
#include "config/settings.h"

#include <cstring>

#include "common/text.h"
#include "platform/platform.h"

SettingsRecord WritableSettings;

// The strings set here are literals or the static buffer, so they must not be freed.
void SetDefaultSettings() {
  // The default's text and the separator appended to it.
  static char includeDir[16];
  for (const ProfileKey& key : kProfileKeys) {
    switch (key.kind) {
      case KeyKind::kFlag: WritableSettings.*key.number = key.flagDefault; break;
      case KeyKind::kNumber:
        WritableSettings.*key.number = UnputDataLengthOf(key.defaultText);
        break;
      case KeyKind::kText:
      case KeyKind::kTemplate: WritableSettings.*key.text = key.defaultText; break;
      case KeyKind::kIncludeDir:
        includeDir[0] = '\0';
        // At most 14 characters are copied, leaving one byte for the separator and one for the
        // terminator.
        std::strncat(includeDir, key.defaultText, sizeof includeDir - 2);
        MakeIncludeDir(includeDir);
        WritableSettings.*key.text = includeDir;
        break;
      case KeyKind::kExcludedFiles:
      case KeyKind::kSkipNames:
      case KeyKind::kTypeNames: break;
    }
  }
}

void SwitchOnSearchSubDir() { WritableSettings.SearchSubDir = 1; }

void SwitchOnPauseEveryFile() { WritableSettings.PauseEveryFile = 1; }

static bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The value stops growing once it is past the range, so any number of
// digits is safe.
int16_t UnputDataLengthOf(const char* text) {
  while (IsWhiteSpace(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = (*text++ == '-');
  int value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    // "100" grows to 1, 10, 100 and is limited to 32 below; value never passes 329.
    if (value <= 32) value = value * 10 + (*text - '0');
  }
  if (negative) return 0;
  return static_cast<int16_t>(value > 32 ? 32 : value);
}

void MakeIncludeDir(char* text) {
  size_t length = std::strlen(text);
  if (length == 0 || !HostEndsInSeparator(text, length)) {
    text[length] = HostSeparator();
    text[length + 1] = '\0';
  }
  FoldLower(text);
}
