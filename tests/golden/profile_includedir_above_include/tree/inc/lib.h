/* Places an int definition in a header, so the including source owns the storage. */
int lib;
