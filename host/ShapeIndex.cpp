/*
 * Maps each shape id to a path of indices so that finding a shape need not walk the whole drawing.
 * locate uses a stored path only when the shape found there has the id asked for. Failing that, it
 * scans the newest shapes of every layer, then rebuilds the whole map and tries once more. follow
 * turns a path back into a location and gives nothing when any index is out of range; findRecent
 * and rebuild are the only writers of places_.
 */
#include "ShapeIndex.h"

#include <functional>

namespace mosvik::host {

std::optional<model::Location> ShapeIndex::locate(model::Drawing& d, model::Id shape) {
    auto it = places_.find(shape);
    if (it != places_.end())
        if (auto loc = follow(d, it->second); loc && loc->shape().id == shape)
            return loc;
    // Shapes just made sit at the front of their layer, often inside a
    // group just made: look there before walking the whole drawing.
    if (auto recent = findRecent(d, shape))
        return recent;
    // Indices shift as shapes come and go, so the map is refilled from scratch; an id still
    // missing afterwards is not in the drawing, and the result is empty.
    rebuild(d);
    it = places_.find(shape);
    if (it != places_.end())
        if (auto loc = follow(d, it->second); loc && loc->shape().id == shape)
            return loc;
    return std::nullopt;
}

std::optional<model::Location> ShapeIndex::findRecent(model::Drawing& d, model::Id shape) {
    constexpr size_t recent = 64;
    for (size_t p = 0; p < d.pages.size(); ++p)
        for (size_t l = 0; l < d.pages[p].layers.size(); ++l) {
            auto& list = d.pages[p].layers[l].shapes;
            // Only the last 64 shapes of a list are scanned: with 100 shapes from is 36 and i runs
            // from 99 down to 36; with 10 shapes from is 0.
            const size_t from = list.size() > recent ? list.size() - recent : 0;
            // Counting down with i-- > from visits the last shape first and stops at from without
            // wrapping below zero.
            for (size_t i = list.size(); i-- > from;) {
                const Path top{static_cast<uint32_t>(p), static_cast<uint32_t>(l),
                               static_cast<uint32_t>(i) * 2};
                if (list[i].id == shape) {
                    places_[shape] = top;
                    return follow(d, top);
                }
                const auto& members = list[i].children;
                for (size_t m = 0; m < members.size(); ++m)
                    if (members[m].id == shape) {
                        Path path = top;
                        path.push_back(static_cast<uint32_t>(m) * 2);
                        places_[shape] = path;
                        return follow(d, path);
                    }
            }
        }
    return std::nullopt;
}

std::optional<model::Location> ShapeIndex::follow(model::Drawing& d, const Path& path) const {
    if (path.size() < 3 || path[0] >= d.pages.size())
        return std::nullopt;
    model::Page& page = d.pages[path[0]];
    if (path[1] >= page.layers.size())
        return std::nullopt;
    model::Layer& layer = page.layers[path[1]];
    std::vector<model::Shape>* list = &layer.shapes;
    size_t index = 0;
    // Each step past the first uses the previous index to pick the parent in the current list, and
    // the step's low bit picks that parent's PowerClip contents or its members. Path {0, 1, 4, 3}
    // reaches page 0, layer 1, shape 2 of the layer, then item 1 of its PowerClip.
    for (size_t i = 2; i < path.size(); ++i) {
        if (i > 2) {
            model::Shape& parent = (*list)[index];
            list = (path[i] & 1) ? &parent.powerClip : &parent.children;
        }
        index = path[i] >> 1;
        if (index >= list->size())
            return std::nullopt;
    }
    return model::Location{&page, &layer, list, index};
}

void ShapeIndex::rebuild(const model::Drawing& d) {
    places_.clear();
    Path path;
    std::function<void(const std::vector<model::Shape>&, uint32_t)> walk =
        [&](const std::vector<model::Shape>& list, uint32_t kind) {
            for (size_t i = 0; i < list.size(); ++i) {
                // The step is pushed before the id is recorded, so each id gets its full path; the
                // pop after both sub-walks lets the next sibling start from the same prefix.
                path.push_back(static_cast<uint32_t>(i) * 2 + kind);
                places_[list[i].id] = path;
                walk(list[i].children, 0);
                walk(list[i].powerClip, 1);
                path.pop_back();
            }
        };
    for (size_t p = 0; p < d.pages.size(); ++p)
        for (size_t l = 0; l < d.pages[p].layers.size(); ++l) {
            path = {static_cast<uint32_t>(p), static_cast<uint32_t>(l)};
            walk(d.pages[p].layers[l].shapes, 0);
        }
}

} // namespace mosvik::host
