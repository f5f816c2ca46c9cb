/* Keeps one int outside any function, so it is zeroed at startup. */
int ff;
