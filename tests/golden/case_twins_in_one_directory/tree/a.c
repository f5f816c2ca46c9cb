/*
 * Pulls in a C source by include, so its text is compiled ahead of the int.
 */
#include "XT_DSCP.C"
int a;
