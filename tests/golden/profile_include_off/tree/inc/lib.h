/* Defines inclib, not lib, so the name tells this header from the lib.h one directory up. */
int inclib;
