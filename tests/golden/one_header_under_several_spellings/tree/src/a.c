/*
 * Spells its includes with different case, separators and dot segments, then defines one int.
 */
#include "../inc/defs.h"
#include "../INC/Defs.H"
#include "..\inc\defs.h"
#include "../src/../inc/defs.h"
int a;
