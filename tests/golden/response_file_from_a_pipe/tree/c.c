/* Provides one int with external linkage, cleared before main is entered. */
int c_value;
