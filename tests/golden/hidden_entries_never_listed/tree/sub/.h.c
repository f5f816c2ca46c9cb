/* Keeps one int with static storage duration, so it lasts the whole run. */
int hidden_in_sub;
