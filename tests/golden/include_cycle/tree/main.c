/*
 * Reaches b.h through a.h, and b.h includes this source again.
 */
#include "a.h"
int m;
