/*
 * Reads b.h before its own int, and b.h includes this header in turn.
 */
#include "b.h"
int a;
