/* Holds one int that other sources can use after an extern declaration. */
int fb;
