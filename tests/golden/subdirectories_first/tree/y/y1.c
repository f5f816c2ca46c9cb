/* Holds one int in static storage, available to other sources through extern. */
int y1;
