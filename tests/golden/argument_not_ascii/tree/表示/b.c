/* Reserves one file-scope int that starts at zero without an initialiser. */
int in_hyouji;
