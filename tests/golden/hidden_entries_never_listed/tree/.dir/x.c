/* Holds one external int, which C sets to zero before main runs. */
int in_hidden_dir;
