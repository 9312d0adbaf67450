/*
 * Decodes D-float pairs in place; a second call would misread the doubles.
 */
#include "dgn/numbers.h"

#include "dgn/bytes.h"

void dgnVaxPairToDouble(uint8_t* values)
{
    const double first = dgnVaxToDouble(values);
    const double second = dgnVaxToDouble(values + 8);
    dgnPutDouble(values, first);
    dgnPutDouble(values + 8, second);
}
