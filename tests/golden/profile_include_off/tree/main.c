/*
 * Asks for lib.h in both forms; compilers commonly try the including file's directory first for
 * the quoted one.
 */
#include "lib.h"
#include <lib.h>
int m;
