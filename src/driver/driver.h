// The program's entry: the start-up order and the run.
#pragma once

// The whole run; returns the exit status (0, 1, or -1 for 255).
int ZemrakMain(int argc, char** argv);
