// candles5: reads the 5.xx user file (256-byte records).
#include "driver/program.h"

int main(int argc, char** argv) { RunProgramAndExit(kEdition5xx, SystemHost(), argc, argv); }
