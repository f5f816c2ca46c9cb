/* Mixes an enum, ints, a macro and a function that jumps to its own label forever, so a call to it
   never returns. */
enum color { RED, GREEN };
int n;
#define LATE 1
void f(void) { again: goto again; }
int g;
