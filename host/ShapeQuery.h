// The query language of IVGShapes::FindShapes: conditions on a shape's
// properties. This host knows one form, a comparison of an object property
// with null:
//
//   @com.PowerClip <> null     the shape carries PowerClip contents
//   @com.PowerClip = null      it carries none
//
// Keywords and property names ignore letter case; spaces are free. Anything
// else is refused with a text that says what is understood, rather than
// matching nothing and letting a tool believe there was nothing to find.
//
// Threads: plain values.
#pragma once

#include "Model.h"

#include <optional>
#include <string>

namespace mosvik::host {

class ShapeQuery {
public:
    // Throws std::invalid_argument (UTF-8 text) for a query it cannot read
    // or one longer than 1000 characters.
    static ShapeQuery parse(const std::u16string& text);

    bool matches(const model::Shape& s) const;

private:
    enum class Property { PowerClip };
    Property property_ = Property::PowerClip;
    bool notNull_ = true;
};

} // namespace mosvik::host
