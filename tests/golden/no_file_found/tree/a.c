/* Defines one int that keeps its value for the whole run, from zero on. */
int x;
