/*
 * Alternates ints with includes; the first include takes its operand from a macro, which must
 * expand to a header name.
 */
#include HEADER_NAME
int a;
#include
int b;
#include "tail.h"
int c;
