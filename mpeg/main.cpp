/*
 * Hands the command line and torvo::run to pc::run_standalone and returns its result.
 */
#include "mpeg/torvo.h"
#include "pc/standalone.h"

int main(int argc, char** argv) { return pc::run_standalone(argc, argv, torvo::run, "TORVO", 2, "Out of memory\n"); }
