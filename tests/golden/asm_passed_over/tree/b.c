/* Provides one zero-initialised int that other sources can reach through extern. */
int b;
