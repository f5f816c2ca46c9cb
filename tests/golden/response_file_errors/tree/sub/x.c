/* Reserves one int at file scope; without an initialiser it is zero. */
int fx;
