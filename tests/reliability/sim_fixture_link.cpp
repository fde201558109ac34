// The link tests' simulated controller and fixture, built into this program
// too (the folder's programs share no objects but tests/common).
#include "tests/link/sim_fixture.cpp"
