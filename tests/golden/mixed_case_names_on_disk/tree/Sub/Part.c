/* Holds one int, shared by name across the program and initially zero. */
int p;
