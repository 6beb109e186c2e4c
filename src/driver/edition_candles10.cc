// candles10: reads the 10.0 user file (1024-byte records).
#include "driver/edition.h"
#include "driver/program.h"

const Edition kEdition{kLayout10, "TriBBS 10.0 compatible version."};

int main(int argc, char** argv) { RunProgram(argc, argv); }
