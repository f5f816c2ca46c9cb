/* Contains one int with program lifetime and an initial value of zero. */
int old;
