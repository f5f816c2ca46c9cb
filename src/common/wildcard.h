// The MS-DOS meaning of the wildcards * and ?, which the system applies
// itself over the names the host lists.
#pragma once

// True when name matches pattern. Both are split at their last dot into a
// base and an extension, matched separately and without regard to the case
// of ASCII letters. In a field, '*' matches the rest of the field (whatever
// follows it in that field of the pattern is ignored) and '?' matches any
// one character (a Shift-JIS double-byte character counts as one) or the
// end of the field. A pattern without a dot matches only names without an
// extension; "*.*" matches every name. An empty pattern matches nothing.
bool MatchDosPattern(const char* pattern, const char* name);
