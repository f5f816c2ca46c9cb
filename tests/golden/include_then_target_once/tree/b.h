/* Defines fb in a header, which makes it part of the source including it. */
int fb;
