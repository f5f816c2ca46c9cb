/* Defines one int in static storage, so it starts at zero. */
int mc;
