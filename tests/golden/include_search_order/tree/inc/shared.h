/*
 * Reads lib.h first, so lib is declared ahead of shared.
 */
#include "lib.h"
int shared;
