/* Keeps one int under a plain ASCII name, zero at program start. */
int in_a;
