/* Supplies one int to the program, with zero as its starting value. */
int fe;
