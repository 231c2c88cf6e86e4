/*
 * Hands the command line to md::run, with one extra option in a test build.
 */
#include "lib/run.h"

int main(int argc, char** argv) {
#ifdef MARROWDESK_TEST_BUILD
  md::run(argc, argv, {.updater_from_environment = true});
#else
  md::run(argc, argv);
#endif
}
