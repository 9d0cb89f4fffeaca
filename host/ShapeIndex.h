// Where each shape of a drawing lives, so that finding a shape by its id
// does not walk the whole drawing: tools visit every shape of large pages
// and ask for each one several times.
//
// The index is a cache that is never trusted: a place it gives is checked
// against the id found there; a miss or a mismatch looks among the newest
// shapes of each layer (and their members), then rebuilds the index from
// the drawing once. So changes need not tell it anything.
//
// Threads: none of its own; the host lock guards it with its document.
#pragma once

#include "Model.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace mosvik::host {

class ShapeIndex {
public:
    std::optional<model::Location> locate(model::Drawing& d, model::Id shape);

private:
    // Page and layer index, then one step per list on the way down: the
    // index in the list times two, plus 1 for PowerClip contents (else a
    // layer's shapes or a group's members).
    using Path = std::vector<uint32_t>;
    std::optional<model::Location> follow(model::Drawing& d, const Path& path) const;
    std::optional<model::Location> findRecent(model::Drawing& d, model::Id shape);
    void rebuild(const model::Drawing& d);

    std::unordered_map<model::Id, Path> places_;
};

} // namespace mosvik::host
