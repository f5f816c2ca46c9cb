/* Reserves one int that other sources may declare extern; it starts at zero. */
int y;
