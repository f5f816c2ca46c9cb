/* Contains one int definition; lacking an initialiser, it starts at zero. */
int fa;
