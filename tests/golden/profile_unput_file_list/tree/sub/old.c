/* Names its int subold, so it does not clash with old one directory up. */
int subold;
