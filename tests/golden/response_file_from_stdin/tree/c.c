/* Reserves one int for the program, zero before any assignment. */
int c_value;
