/* Surrounds the include of a.h with two ints, so inner is declared between them. */
int before;
#include "a.h"
int after;
