// candles5: reads the 5.xx user file (256-byte records).
#include "driver/edition.h"
#include "driver/program.h"

const Edition kEdition{kLayout5xx, "TriBBS 5.xx compatible version."};

int main(int argc, char** argv) { RunProgram(argc, argv); }
