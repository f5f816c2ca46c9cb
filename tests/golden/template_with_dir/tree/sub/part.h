/* Sets one macro; the preprocessor replaces it, so no object carries the name. */
#define PART 1
