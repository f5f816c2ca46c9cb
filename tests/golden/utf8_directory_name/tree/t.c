/* Defines one int with static storage, so its initial value is zero. */
int top;
