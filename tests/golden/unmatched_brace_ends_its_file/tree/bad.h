void f(void) {
int a;
{ int b; }
}
int g;
}
int lost;
