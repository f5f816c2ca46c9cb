/*
 * Reads all of bad.h first, so its braces come before the int defined here.
 */
#include "bad.h"
int after;
