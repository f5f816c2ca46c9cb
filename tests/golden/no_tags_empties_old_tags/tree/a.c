int f(void);
/* nothing to tag */
