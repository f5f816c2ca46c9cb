/* Defines two external ints in separate declarations, both starting at zero. */
int a;
int b;
