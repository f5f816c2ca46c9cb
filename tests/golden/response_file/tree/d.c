/* Contains one file-scope int, zero by default and externally linked. */
int fd;
