/* Uses NOTHROW on both sides of types.h; the macro expands to nothing only from that include on,
   so early and late are read differently. */
void early(void) NOTHROW { }
#include "types.h"
void late(void) NOTHROW { }
int cb(void) CALLBACK { return 0; }
int after;
