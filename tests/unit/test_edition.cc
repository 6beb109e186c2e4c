// The unit tests link the core library with the 5.xx edition.
#include "driver/edition.h"

const Edition kEdition{kLayout5xx, "TriBBS 5.xx compatible version."};
