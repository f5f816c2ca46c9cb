/* Keeps one file-scope int, set to zero before any code runs. */
int x;
