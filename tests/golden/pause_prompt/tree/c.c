/*
 * Gets inner from a.h ahead of its own int.
 */
#include "a.h"
int cc;
