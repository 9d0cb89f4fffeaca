/*
 * Parses the host's one query form, the PowerClip property compared with null, into a ShapeQuery
 * and tests shapes against it. parse normalises the text and compares it with the two accepted
 * forms. matches then reads only the stored property and the direction of the comparison.
 */
#include "ShapeQuery.h"

#include <QString>

#include <stdexcept>

namespace mosvik::host {

namespace {

const char* const understood =
    "the query language knows \"@com.PowerClip <> null\" and \"@com.PowerClip = null\"";

[[noreturn]] void refuse(const QString& query) {
    throw std::invalid_argument("cannot read the query \"" + query.toStdString() +
                                "\": " + understood);
}

} // namespace

ShapeQuery ShapeQuery::parse(const std::u16string& text) {
    if (text.size() > 1000)
        throw std::invalid_argument("a query is at most 1000 characters long");
    const QString query = QString::fromStdU16String(text);
    // simplified turns every run of whitespace into one space, the next line drops those spaces,
    // and lowering follows, so "@COM.PowerClip  <>  NULL" becomes "@com.powerclip<>null".
    QString compact = query.simplified();
    compact.remove(QLatin1Char(' '));
    compact = compact.toLower();
    ShapeQuery q;
    if (compact == QLatin1String("@com.powerclip<>null"))
        q.notNull_ = true;
    else if (compact == QLatin1String("@com.powerclip=null"))
        q.notNull_ = false;
    else
        refuse(query);
    q.property_ = Property::PowerClip;
    return q;
}

bool ShapeQuery::matches(const model::Shape& s) const {
    switch (property_) {
    case Property::PowerClip:
        // With notNull_ true, a shape with non-empty powerClip contents matches; with false, only
        // a shape with empty contents matches.
        return s.powerClip.empty() != notNull_;
    }
    return false;
}

} // namespace mosvik::host
