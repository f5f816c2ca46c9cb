/* Sets a macro to a fixed value; an identical redefinition is allowed, so repeated includes do no
   harm. */
#define DEFS 1
