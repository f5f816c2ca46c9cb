/* Holds one int and includes nothing, so it compiles without a.h. */
int bb;
