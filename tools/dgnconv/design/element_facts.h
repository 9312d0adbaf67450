// What the drawing does not keep of the design element each object comes from: its type, its
// symbology and the cell that places it. The module tells a host that asks for it, object by
// object, as it adds them (VectorHandle::elementSink).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernels/vector_kernel.h"

namespace dgnconv {

struct ElementFacts {
    int32_t type = 0;       // the element's type: 3 line, 4 line string, 6 shape, 17 text, ...
    int32_t colour = 0;     // its colour index, 0 to 255
    int32_t weight = 0;     // its line weight, 0 to 31
    int32_t lineStyle = 0;  // its line style, 0 to 7
    std::string cell;       // the shared cell placed (8-bit characters as stored), "" for none
};

// Listens to the elements behind the objects added to `drawing` from its construction on, until
// it is destroyed: construct it before the conversion, read facts() after it.
class ElementListener {
public:
    explicit ElementListener(VectorHandle* drawing);
    ~ElementListener();
    ElementListener(const ElementListener&) = delete;
    ElementListener& operator=(const ElementListener&) = delete;

    // One entry per object added while listening, in the order of the objects.
    const std::vector<ElementFacts>& facts() const { return facts_; }

private:
    static void KERNEL_CALL note(void* context, const VectorElementFacts* facts);

    VectorHandle* drawing_;
    VectorElementSink sink_{};
    std::vector<ElementFacts> facts_;
};

}  // namespace dgnconv
