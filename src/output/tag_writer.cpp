// PLACEHOLDER
#include "output/tag_writer.h"
void WriteTag(const char*, uint32_t, const char*) {}
bool TagFileOpened() { return false; }
bool CloseTagFile() { return true; }
bool TagWriteFailed() { return false; }
void ResetTagWriter() {}
