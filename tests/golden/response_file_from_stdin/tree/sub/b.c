/* Contains one file-scope int, whose external name must be unique when linked. */
int b_value;
