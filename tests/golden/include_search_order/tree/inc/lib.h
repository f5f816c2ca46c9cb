/* Defines its int in the header itself, so a source that includes it defines lib too. */
int lib;
