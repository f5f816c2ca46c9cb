/* Reserves one int in static storage, cleared before main starts. */
int gen2;
