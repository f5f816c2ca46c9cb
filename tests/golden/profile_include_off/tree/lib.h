/* Defines lib, while the header of the same name under inc defines inclib. */
int lib;
