// candles10: reads the 10.0 user file (1024-byte records).
#include "driver/program.h"

int main(int argc, char** argv) { RunProgramAndExit(kEdition10, SystemHost(), argc, argv); }
