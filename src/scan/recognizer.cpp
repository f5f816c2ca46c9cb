// PLACEHOLDER
#include "scan/recognizer.h"
void ScanSource() {}
