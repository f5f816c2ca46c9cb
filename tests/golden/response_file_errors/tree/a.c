/* Defines one externally visible int with the default start value of zero. */
int fa;
