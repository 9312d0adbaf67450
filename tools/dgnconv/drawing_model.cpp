/*
 * Maps an object kind to a fixed lowercase word for output.
 */
#include "tools/dgnconv/drawing_model.h"

namespace dgnconv {

const char* kindName(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::line:
        return "line";
    case ObjectKind::polyline:
        return "polyline";
    case ObjectKind::polygon:
        return "polygon";
    case ObjectKind::ellipse:
        return "ellipse";
    case ObjectKind::arc:
        return "arc";
    case ObjectKind::text:
        return "text";
    }
    // Reached only by a value that matches no case, since each case returns.
    return "object";
}

}  // namespace dgnconv
