/* Sets aside one int for the whole program, zero until something assigns it. */
int fb;
