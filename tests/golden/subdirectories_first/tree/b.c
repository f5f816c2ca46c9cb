/* Defines one int whose value persists between calls and begins at zero. */
int fb;
