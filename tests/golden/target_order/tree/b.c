/* Keeps one int with external linkage and the default zero value. */
int fb;
