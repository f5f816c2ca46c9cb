/*
 * Includes headers by quoted and angled names around a program that just returns 0; Local.h and
 * local.h are two names on a case-sensitive file system.
 */
#include "Local.h"
#include "shared.h"
#include <lib.h>
#include <local.h>
int main(void) { return 0; }
