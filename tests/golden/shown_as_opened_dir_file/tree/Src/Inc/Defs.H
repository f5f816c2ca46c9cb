#define DEFS_MAX 10
int defs_table[DEFS_MAX];
