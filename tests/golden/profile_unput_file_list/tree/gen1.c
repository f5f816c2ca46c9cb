/* Offers a single program-wide int that begins at zero. */
int gen1;
