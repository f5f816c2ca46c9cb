/* Reserves one int for the program's lifetime, starting at zero. */
int fa;
