/*
 * Runs the program between the platform's argument and exit calls, with ZemrakMain's result as the
 * exit status.
 */
#include "driver/driver.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  PlatformArguments(argc, argv);
  PlatformExit(ZemrakMain(argc, argv));
}
