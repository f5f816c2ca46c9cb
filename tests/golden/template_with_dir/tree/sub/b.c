/* Defines one int that starts at zero and is visible program-wide. */
int b_value;
