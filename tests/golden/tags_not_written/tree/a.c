/* Defines one int outside any function, which gives it a zero start. */
int x;
