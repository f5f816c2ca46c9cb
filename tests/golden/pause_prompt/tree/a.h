/* Defines inner in the header, so a.c and c.c both get a definition by including it. */
int inner;
