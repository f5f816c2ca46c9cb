/* Defines inc in the header, so a.c gets its definition by including it. */
int inc;
