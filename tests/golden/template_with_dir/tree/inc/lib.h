/* Sets one macro and declares nothing, so it adds no storage to its includer. */
#define LIB 2
