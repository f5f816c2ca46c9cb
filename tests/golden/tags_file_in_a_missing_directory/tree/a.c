/* Reserves two separate ints at file scope, both cleared at startup. */
int a;
int a2;
