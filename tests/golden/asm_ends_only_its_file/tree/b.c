/* Holds a single int with external linkage, zero at program start. */
int b;
