/* Keeps one external int that is zero until code assigns it. */
int old;
