// Aligning shapes (IVGShapeRange/IVGShape.AlignAndDistribute): the codes
// checked into a request, and the request carried out as one undo step.
#pragma once

#include "HostState.h"

#include <vector>

namespace mosvik::host {

struct AlignRequest {
    int32_t horizontal = com::AlignHNone;
    int32_t vertical = com::AlignVNone;
    int32_t to = com::AlignToPage;
    double pointX = 0; // millimetres
    double pointY = 0;
};

// Checks the codes (E_INVALIDARG for unknown ones) and takes the point
// into millimetres.
AlignRequest alignRequest(const DocumentEntry& doc, int32_t horizontalMode, int32_t verticalMode,
                          int32_t alignTo, int32_t distributeArea, int32_t textAlignOrigin,
                          double pointX, double pointY);

// One undo step "Align", and only when something moved.
void alignShapes(HostState& state, DocumentEntry& doc, const std::vector<model::Id>& ids,
                 const AlignRequest& r);

} // namespace mosvik::host
