#ifndef QORNumberText_h
#define QORNumberText_h

// Numbers to text without going through printf, for the texts a drag rewrites at every mouse move.

#include "objectmodel/QORBaseUnknown.h"
#include <cstddef>

// Room enough for any text QORFormatGeneral writes, its terminating zero included.
const size_t QORGeneralTextSize = 32;

// Writes into out (QORGeneralTextSize bytes) the text std::snprintf gives for "%.<precision>g" and value, byte for
// byte, and returns its length; -1 for a precision outside 0 to 17 (out is then left empty). The usual numbers
// (up to 15 digits, between about 1e-20 and 1e20 for a few digits, their last digit not a near tie) are converted
// directly; the others, ties, non-finite values and a rounding mode other than to nearest go through snprintf.
QOR_PLATFORM_EXPORT int QORFormatGeneral(double value, int precision, char* out);

#endif
