// Helpers for the unit tests: temporary trees, the lists as a test reads
// them, and a clean run state.
#pragma once

#include <string>
#include <vector>

#include "temp_tree.h"

struct NameList;

// The texts of a list as it is held, from the first node on.
std::vector<std::string> HeldNames(const NameList& list);

// The texts of a list in the order they were added. ListAdd keeps the first
// and links every later one in behind it, so the additions were the first
// node, then the others from the last node back.
std::vector<std::string> AddedNames(const NameList& list);

// Settings at their defaults, every list empty, no frame, nothing pending,
// no tags file, the fake console and keyboard and the record of file calls
// cleared, CurrentDir and ProgramDir set to the given texts.
void ResetRunState(const char* currentDir = "", const char* programDir = "");
