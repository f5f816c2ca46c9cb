/* Keeps one external int, zero because it has no initialiser. */
int x1;
