/*
 * Closes an include cycle: a.h includes this header, and main.c comes back to it through a.h.
 */
#include "a.h"
#include "main.c"
int b;
