/* Reserves storage for one int, which C initialises to zero. */
int fc;
