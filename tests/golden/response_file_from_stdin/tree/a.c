/* Keeps one zero-initialised int that extern declarations can refer to. */
int a_value;
