/*
 * Includes one header through the include path and one by a path relative to this directory, then
 * defines an int.
 */
#include <lib.h>
#include "sub/part.h"
int main_count;
