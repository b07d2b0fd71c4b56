/*
 * Hands Flicka's entry point to the standalone runner and returns its result.
 */
#include "avi/flicka.h"
#include "pc/standalone.h"

int main(int argc, char** argv) {
    return pc::run_standalone(argc, argv, flicka::run, "Flicka", 1, "\r\nFlicka requires 450Kb memory to run.\r\n");
}
