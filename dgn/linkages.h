// Attribute linkages: the data an element carries after its core, up to its end. Only the
// shape-fill linkage is read; the walk never reads a byte beyond the element.
#pragma once

#include <cstdint>

struct ElementReader;

// True when the element in the reader's buffer carries a shape-fill linkage; `colourIndex`
// receives its fill colour index. The first such linkage counts.
bool dgnFindShapeFill(const ElementReader* reader, int32_t* colourIndex);
