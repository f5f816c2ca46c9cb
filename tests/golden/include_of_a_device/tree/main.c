/*
 * Names device paths as headers before one int; on Unix systems /dev/zero delivers zero bytes
 * without end, so reading it has no natural stop.
 */
#include <dev/zero>
#include "/dev/zero"
#include <dev/tty>
int after;
