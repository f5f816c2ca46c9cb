/* Reserves a lone int at file scope, zero when the program starts. */
int hidden;
