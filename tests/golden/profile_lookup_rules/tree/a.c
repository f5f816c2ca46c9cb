/* Combines a macro, an extern, a struct variable and a labelled return; e is only declared, while
   v gets its type and storage in one statement. */
#define M 1
extern int e;
struct s { int m; } v;
int f(void) { lab: return 0; }
