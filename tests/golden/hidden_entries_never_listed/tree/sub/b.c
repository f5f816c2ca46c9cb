/* Offers one int under a program-wide name, with zero as its first value. */
int fb;
