// The command line: switches, file specs and response files.
#pragma once

// Reads argv[1..argc-1] in two passes: switches first (/s, /p, wrong ones
// reported), then file specs and /f response files in order, each spec
// expanded into TargetFiles. Lower-cases the arguments in place.
void ParseCommandLine(int argc, char** argv);
