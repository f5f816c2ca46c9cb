/* Holds one file-scope int, zero when the program begins. */
int a;
