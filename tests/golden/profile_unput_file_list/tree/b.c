/* Holds one int without an initialiser, so its first value is zero. */
int b;
