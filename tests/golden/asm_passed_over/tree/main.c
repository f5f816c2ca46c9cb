/* Keeps one int before the include and one after it, so the header's declarations fall between
   them. */
int before;
#include "low.h"
int after;
