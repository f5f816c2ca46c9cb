/*
 * Includes lib.h in angled form, which relies on the include path to find it under inc.
 */
#include <lib.h>
int m;
