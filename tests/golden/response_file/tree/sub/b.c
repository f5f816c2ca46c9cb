/* Calls its int subb, distinct from fb in the parent directory's b.c, so both can be linked
   together. */
int subb;
