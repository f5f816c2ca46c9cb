// PLACEHOLDER
#include "config/load_settings.h"
#include "config/settings.h"
void LoadSettings(const char*) { SetDefaultSettings(); }
