/* Defines ints whose names share beginnings or differ only in case; C is case-sensitive, so debug
   and Debug are separate variables. */
int i, abc, abcd;
int debug, Debug, trace, Trace;
