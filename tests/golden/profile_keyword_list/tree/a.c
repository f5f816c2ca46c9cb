/* Returns constants from small functions: h gives 1 for the argument 1 and 0 for other values,
   while f and g give 0. */
int f(void) far { return 0; }
int g(void) FAR { return 0; }
int h(int c) {
    switch (c) {
    case 1: return 1;
    default: return 0;
    }
}
