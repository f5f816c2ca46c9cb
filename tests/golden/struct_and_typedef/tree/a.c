/* Declares structs, typedefs, variables and a function in varied forms, where member names such as
   m and x do not become file-scope variables. */
struct s { int m; } v;
/* In C, unlike C++, struct b can also be named outside struct a. */
struct a { struct b { int x; } y; int z; };
typedef struct { int x; } T;
T t;
typedef unsigned char BYTE;
BYTE b1;
typedef int (*fp_t)(void);
/* The 0 converts to a null pointer, so struct node may stay an incomplete type here. */
struct node *make(void) { int i; return 0; }
int count;
