// Filling Settings and the lists DoneFiles, SkipNames and TypeNames from the
// profile, key by key in a fixed order.
#pragma once

void LoadSettings(const char* profilePath);
