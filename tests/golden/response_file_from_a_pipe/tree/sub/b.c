/* Defines one int under a name the tree's other sources do not use. */
int b_value;
