/* Defines two separate ints, both zero at program start. */
int v;
int w;
