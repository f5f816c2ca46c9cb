/* Reserves one program-wide int that is zero at startup. */
int fa;
