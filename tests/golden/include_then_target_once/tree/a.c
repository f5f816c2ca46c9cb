/*
 * Takes in b.h first, so fb is declared before fa.
 */
#include "b.h"
int fa;
