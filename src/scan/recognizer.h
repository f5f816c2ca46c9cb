// The tag recognizer: reads the file of CurrentFrame token by token and
// decides which names become tags.
#pragma once

// Scans CurrentFrame to its end, or until ESC, an unmatched "}", or the
// end of input inside an include name. Leaves PendingChar empty.
void ScanSource();
