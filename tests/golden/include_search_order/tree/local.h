/* Defines local, where the header of the same name under inc defines inclocal. */
int local;
