/*
 * Reads inc.h first, which puts inc ahead of a.
 */
#include "inc.h"
int a;
