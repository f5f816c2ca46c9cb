/*
 * Reads two headers from its own directory before defining one int.
 */
#include "link.h"
#include "defs.h"
int a;
