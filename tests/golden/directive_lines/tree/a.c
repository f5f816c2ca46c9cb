#define LONG_MACRO \
  (1 + 2)
int z;
#define A \

int y;
#
int x;
# define SPACED
#define MAX(a, b) ((a) > (b) ? (a) : (b))
#define B 1 /* old:
int old; */
#endif /* a
b */ int k;
int m;
#ifdef A
int f(int a) {
#else
int f(int a, int b) {
#endif
return 0;
}
int g;
#define AFTER 1
