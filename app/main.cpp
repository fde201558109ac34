/*
 * Hands the command line to LaunchMain and returns its exit code.
 */
#include "app/launchexe.h"

int main(int argc, char** argv) { return LaunchMain(argc, argv); }
