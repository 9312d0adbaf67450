// The bundled example: a small 2D site plan holding every element kind the filter reads.
#pragma once

#include "tests/builder/dgn_builder.h"

namespace dgnbuild {

Bytes sitePlan();

}  // namespace dgnbuild
