/* Holds one int that begins at zero and lasts the whole run. */
int a_value;
