/* Gives one int external linkage; with no initialiser it begins at zero. */
int fa;
