/* Uses another variable name than the local.h one directory up, so the name shows which of the two
   was included. */
int inclocal;
