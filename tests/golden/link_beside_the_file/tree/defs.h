/* Sets one macro and reserves no storage, so reading it twice changes nothing. */
#define DEFS 1
