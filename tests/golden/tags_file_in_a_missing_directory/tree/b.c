/* Supplies one externally linked int that is zero before first use. */
int b;
