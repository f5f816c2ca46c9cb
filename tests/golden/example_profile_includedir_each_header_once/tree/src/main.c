/*
 * Defines a count_t total; the type arrives through list.h and again through the direct include.
 */
#include <sub/list.h>
#include "../include/defs.h"
count_t total;
