/* Reserves one int that exists for the whole run and starts zeroed. */
int fc;
