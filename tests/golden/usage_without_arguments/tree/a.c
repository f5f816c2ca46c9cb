/* Reserves one external int, which C clears before main runs. */
int x;
