/* Holds one external int, zero from program start until it is assigned. */
int fa;
