/* Contains one int definition whose missing initialiser means a start value of zero. */
int fa;
