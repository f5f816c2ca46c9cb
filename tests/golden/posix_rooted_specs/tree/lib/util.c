/* Defines one int with external linkage, zero before its first assignment. */
int util;
