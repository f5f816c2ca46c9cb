/*
 * Builds a struct on count_t, so the include that supplies this type must come first.
 */
#include <defs.h>
struct list { count_t n; };
