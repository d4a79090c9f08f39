#include "QORSurfacicManipulatorsExport.h"

// The host looks for this symbol to recognise the module; nothing in the library calls it.
extern "C" int FENWORTH_ZUB2_INTERNAL_QORSurfacicManipulators() { return 1; }
