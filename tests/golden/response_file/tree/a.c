/* Defines one int that lives as long as the program and starts at zero. */
int fa;
