int t;
#include "never closed
int lost;
