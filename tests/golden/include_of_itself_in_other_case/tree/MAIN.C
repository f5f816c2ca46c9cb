int m;
#include "main.c"
int n;
