#include "tools/dgnconv/design/element_facts.h"

#include <cstring>

namespace dgnconv {

ElementListener::ElementListener(VectorHandle* drawing) : drawing_(drawing)
{
    sink_.note = &ElementListener::note;
    sink_.context = this;
    drawing_->elementSink = &sink_;
    drawing_->elementSinkTag = VK_ELEMENT_SINK_TAG;
}

ElementListener::~ElementListener()
{
    drawing_->elementSinkTag = 0;
    drawing_->elementSink = nullptr;
}

void KERNEL_CALL ElementListener::note(void* context, const VectorElementFacts* facts)
{
    auto* listener = static_cast<ElementListener*>(context);
    if (facts == nullptr || facts->size < static_cast<int32_t>(sizeof *facts))
        return;
    ElementFacts heard;
    heard.type = facts->elementType;
    heard.colour = facts->colour;
    heard.weight = facts->weight;
    heard.lineStyle = facts->lineStyle;
    heard.cell.assign(facts->cell, strnlen(facts->cell, sizeof facts->cell));
    // A note that cannot be kept (no memory) would leave the facts out of step with the
    // objects: the count then differs and no object is given another's facts.
    try {
        listener->facts_.push_back(std::move(heard));
    } catch (...) {
    }
}

}  // namespace dgnconv
