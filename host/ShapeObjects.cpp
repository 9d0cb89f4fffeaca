// Shapes, shape collections and ranges, and what a shape is painted with.
#include "Align.h"
#include "ComObject.h"
#include "Objects.h"
#include "ShapeEdits.h"
#include "ShapeQuery.h"
#include "Units.h"
#include "ops/Curves.h"
#include "ops/ShapeBitmap.h"

#include <algorithm>
#include <cmath>

namespace mosvik::host {

using namespace com;

namespace {

// Box of some shapes, each of which must still exist.
std::optional<model::Box> boundsOf(const EntryPtr& doc, const std::vector<model::Id>& ids) {
    // An empty id list leaves the box empty; liveShape is called for every id, so a single shape
    // that is gone stops the call instead of being skipped.
    std::optional<model::Box> box;
    for (model::Id id : ids)
        box = model::unite(box, model::bounds(liveShape(doc, id)));
    return box;
}

// A distance already converted from the document's unit by offset(), ready for model::move.
struct Offset {
    double dx = 0;
    double dy = 0;
};

// The ids of a collection, front first, as they are now.
std::vector<model::Id> shapesOf(const EntryPtr& doc, const ShapeSource& source) {
    // The list is worked out anew on each call, so a collection object follows later edits, and
    // the same index can name another shape from one call to the next.
    switch (source.kind) {
    case ShapeSource::Kind::Page:
        return model::pageShapesFrontFirst(livePage(doc, source.page));
    case ShapeSource::Kind::Layer: {
        const model::Layer* layer = model::findLayer(livePage(doc, source.page), source.layer);
        if (!layer)
            failGone();
        return model::frontFirst(layer->shapes);
    }
    case ShapeSource::Kind::Group:
        return model::frontFirst(liveShape(doc, source.shape).children);
    // The selection comes in the order it was made, not in stacking order.
    case ShapeSource::Kind::Selection:
        return openDocument(doc).drawing.selection;
    case ShapeSource::Kind::PowerClip:
        return model::frontFirst(liveShape(doc, source.shape).powerClip);
    case ShapeSource::Kind::Selectable: {
        const model::Page& page = livePage(doc, openDocument(doc).drawing.activePage);
        std::vector<model::Id> ids;
        // Layers are taken from the last in the page's list to the first, with hidden ones left
        // out and each layer's shapes front first.
        for (auto layer = page.layers.rbegin(); layer != page.layers.rend(); ++layer)
            if (layer->visible) {
                const auto some = model::frontFirst(layer->shapes);
                ids.insert(ids.end(), some.begin(), some.end());
            }
        return ids;
    }
    }
    // Reached only for a kind value outside the enumeration.
    return {};
}

// Takes out the shapes that still exist, with what lies in them, and
// forgets them in the selection.
void removeShapes(model::Drawing& d, const std::vector<model::Id>& ids) {
    std::vector<model::Id> gone;
    // Ids that are not found are skipped, so a repeated id, or one inside a shape already taken
    // out, does no harm.
    for (model::Id id : ids) {
        auto loc = model::locate(d, id);
        if (!loc)
            continue;
        // The ids inside are read before the erase, which destroys the shape they come from.
        const auto within = model::idsWithin(loc->shape());
        gone.insert(gone.end(), within.begin(), within.end());
        loc->siblings->erase(loc->siblings->begin() + static_cast<std::ptrdiff_t>(loc->index));
    }
    // Any selected id collected into gone is dropped; the remaining selected ids keep their order.
    auto& sel = d.selection;
    sel.erase(std::remove_if(sel.begin(), sel.end(),
                             [&](model::Id id) {
                                 return std::find(gone.begin(), gone.end(), id) != gone.end();
                             }),
              sel.end());
}

// An empty name, ShapeNone and an absent query each mean that test accepts any shape.
struct FindRequest {
    std::u16string name;
    int32_t type = ShapeNone;
    bool recursive = false;
    std::optional<ShapeQuery> query;
};

// A shape is kept only when it passes all three tests. With recursive set, its members are
// searched too, last member first, whether or not the shape itself matched; PowerClip contents are
// never searched.
void collect(const model::Shape& s, const FindRequest& r, std::vector<model::Id>& found) {
    if ((r.name.empty() || s.name == r.name) && (r.type == ShapeNone || s.type == r.type) &&
        (!r.query || r.query->matches(s)))
        found.push_back(s.id);
    if (r.recursive)
        for (auto it = s.children.rbegin(); it != s.children.rend(); ++it)
            collect(*it, r, found);
}

class ShapesObject final : public ComObject<IVGShapes> {
public:
    ShapesObject(StatePtr state, EntryPtr doc, ShapeSource source)
        : ComObject(std::move(state)), doc_(doc), source_(source) {}

    // Builds the whole id list only to count it.
    HRESULT get_Count(int32_t* out) override {
        return call("IVGShapes.get_Count",
                    [&] { *need(out) = countOf(shapesOf(doc_, source_).size()); });
    }
    HRESULT get_Item(int32_t index, IVGShape** out) override {
        return call("IVGShapes.get_Item", [&] {
            need(out);
            const auto ids = shapesOf(doc_, source_);
            // Indices are one-based: index 1 gives ids[0], and checkIndex rejects anything past
            // the current count.
            checkIndex(index, ids.size());
            *out = newShapeObject(state_, doc_, ids[index - 1]);
        });
    }
    // The ids are taken once here, so the returned range does not follow later changes to the
    // collection.
    HRESULT All(IVGShapeRange** out) override {
        return call("IVGShapes.All", [&] {
            *need(out) = newShapeRangeObject(state_, doc_, shapesOf(doc_, source_));
        });
    }
    HRESULT FindShapes(const char16_t* name, int32_t type, VARIANT_BOOL recursive,
                       const char16_t* query, IVGShapeRange** out) override {
        return call("IVGShapes.FindShapes", [&] {
            need(out);
            // The type must lie from ShapeNone to ShapePowerClip; anything else fails before any
            // shape is looked at.
            if (type < ShapeNone || type > ShapePowerClip)
                fail(E_INVALIDARG, u"unknown shape type " + fromUtf8(std::to_string(type)));
            FindRequest r;
            r.name = name ? name : u"";
            r.type = type;
            r.recursive = recursive != VARIANT_FALSE;
            // A null or empty query means no query test; a parse error becomes E_INVALIDARG
            // carrying the parser's message.
            if (query && *query) {
                try {
                    r.query = ShapeQuery::parse(query);
                } catch (const std::invalid_argument& e) {
                    fail(E_INVALIDARG, fromUtf8(e.what()));
                }
            }
            std::vector<model::Id> found;
            // Only the collection's own shapes start the search; collect goes deeper when
            // recursive is set.
            for (model::Id id : shapesOf(doc_, source_))
                collect(liveShape(doc_, id), r, found);
            *out = newShapeRangeObject(state_, doc_, std::move(found));
        });
    }

private:
    EntryPtr doc_;
    ShapeSource source_;
};

// The shapes a shape object of this host stands for: itself, or for the
// selection shape the shapes selected now. Null for objects made elsewhere.
struct ShapesOfObject {
    EntryPtr doc;
    std::vector<model::Id> shapes;
};
// Declared here because ShapeRangeObject::Add needs it before ShapeObject is defined.
std::optional<ShapesOfObject> shapesOfObject(IVGShape* shape);

class ShapeRangeObject final : public ComObject<IVGShapeRange> {
public:
    // The ids form a fixed list that may come to hold shapes deleted later; each method checks the
    // ids it uses at the time it runs.
    ShapeRangeObject(StatePtr state, EntryPtr doc, std::vector<model::Id> ids)
        : ComObject(std::move(state)), doc_(doc), ids_(std::move(ids)) {}

    HRESULT get_Count(int32_t* out) override {
        return call("IVGShapeRange.get_Count", [&] { *need(out) = countOf(ids_.size()); });
    }
    HRESULT get_Item(int32_t index, IVGShape** out) override {
        return call("IVGShapeRange.get_Item", [&] {
            need(out);
            checkIndex(index, ids_.size());
            // The shape is checked here, so a deleted one fails the call instead of yielding an
            // object for a missing shape.
            liveShape(doc_, ids_[index - 1]);
            *out = newShapeObject(state_, doc_, ids_[index - 1]);
        });
    }
    // The four size and position getters measure the box around all shapes of the range, in the
    // document's unit, and give 0 for an empty range.
    HRESULT get_SizeWidth(double* out) override {
        return call("IVGShapeRange.get_SizeWidth", [&] {
            auto box = boundsOf(doc_, ids_);
            *need(out) = box ? toUnit(box->width, doc_->unit) : 0.0;
        });
    }
    HRESULT get_SizeHeight(double* out) override {
        return call("IVGShapeRange.get_SizeHeight", [&] {
            auto box = boundsOf(doc_, ids_);
            *need(out) = box ? toUnit(box->height, doc_->unit) : 0.0;
        });
    }
    HRESULT get_PositionX(double* out) override {
        return call("IVGShapeRange.get_PositionX", [&] {
            auto box = boundsOf(doc_, ids_);
            *need(out) = box ? toUnit(box->x, doc_->unit) : 0.0;
        });
    }
    HRESULT get_PositionY(double* out) override {
        return call("IVGShapeRange.get_PositionY", [&] {
            auto box = boundsOf(doc_, ids_);
            *need(out) = box ? toUnit(box->y, doc_->unit) : 0.0;
        });
    }
    HRESULT Group(IVGShape** out) override {
        return call("IVGShapeRange.Group", [&] {
            need(out);
            // An empty range fails before an id is spent.
            if (ids_.empty())
                fail(E_FAIL, u"an empty range cannot be grouped");
            // The id is made outside the edit so that the returned object can name the group.
            const model::Id groupId = state_->newId();
            // group() finds every member before it moves any.
            state_->editInPlace(openDocument(doc_), u"Group",
                                [&](model::Drawing& d) { group(d, groupId); });
            *out = newShapeObject(state_, doc_, groupId);
        });
    }
    // alignRequest turns the modes and point into one request, which alignShapes applies to
    // exactly the range's ids.
    HRESULT AlignAndDistribute(int32_t horizontalMode, int32_t verticalMode, int32_t alignTo,
                               int32_t distributeArea, VARIANT_BOOL, int32_t textAlignOrigin,
                               double pointX, double pointY, IVGRect*) override {
        return call("IVGShapeRange.AlignAndDistribute", [&] {
            DocumentEntry& d = openDocument(doc_);
            const AlignRequest r = alignRequest(d, horizontalMode, verticalMode, alignTo,
                                                distributeArea, textAlignOrigin, pointX, pointY);
            alignShapes(*state_, d, ids_, r);
        });
    }
    HRESULT CreateSelection() override {
        return call("IVGShapeRange.CreateSelection", [&] {
            std::vector<model::Id> selection;
            // Every id is checked and repeats are dropped, keeping the first, before the selection
            // is replaced; if any shape is gone, the selection stays as it was. An empty range
            // clears the selection.
            for (model::Id id : ids_) {
                liveShape(doc_, id);
                if (std::find(selection.begin(), selection.end(), id) == selection.end())
                    selection.push_back(id);
            }
            state_->select(*doc_, [&](model::Drawing& d) { d.selection = selection; });
        });
    }
    HRESULT Delete() override {
        return call("IVGShapeRange.Delete", [&] {
            DocumentEntry& d = openDocument(doc_);
            // No edit step is recorded when none of the shapes exists any more; the || stops
            // looking up ids once one is found.
            bool any = false;
            for (model::Id id : ids_)
                any = any || d.locate(id).has_value();
            if (any)
                state_->edit(d, u"Delete",
                             [&](model::Drawing& drawing) { removeShapes(drawing, ids_); });
        });
    }
    HRESULT Add(IVGShape* shape) override {
        return call("IVGShapeRange.Add", [&] {
            openDocument(doc_);
            if (!shape)
                fail(E_INVALIDARG, u"no shape given");
            // Only shape objects made by this host qualify, and their document entry must be the
            // very one this range holds; a selection shape adds the shapes selected at this
            // moment.
            auto added = shapesOfObject(shape);
            if (!added || added->doc != doc_)
                fail(E_INVALIDARG, u"the shape is not one of this range's document");
            for (model::Id id : added->shapes) {
                liveShape(doc_, id);
                // Ids already in the range are not added again, so the range keeps its first
                // order.
                if (std::find(ids_.begin(), ids_.end(), id) == ids_.end())
                    ids_.push_back(id);
            }
        });
    }
    HRESULT RemoveAll() override {
        // Only empties the range; the drawing is not touched.
        return call("IVGShapeRange.RemoveAll", [&] { ids_.clear(); });
    }
    HRESULT SetOutlineProperties(double width, IVGColor* color, IVGOutlineStyle* style) override {
        return call("IVGShapeRange.SetOutlineProperties", [&] {
            // The change is built, with the width converted from the document's unit, before any
            // edit begins.
            const OutlineChange c =
                OutlineChange::from(openDocument(doc_).unit, width, color, style);
            changeShapes(*state_, doc_, u"Outline", ids_, [&](model::Shape& s) { c.applyTo(s); });
        });
    }

private:
    // The members keep their stacking order and the group takes the place of
    // the front-most one; selected members give way to the group.
    void group(model::Drawing& d, model::Id groupId) {
        std::vector<size_t> indices;
        std::vector<model::Shape>* siblings = nullptr;
        // The first member fixes siblings; each later one must sit in that same list, otherwise
        // E_INVALIDARG.
        for (model::Id id : ids_) {
            auto loc = model::locate(d, id);
            if (!loc)
                failGone();
            if (siblings && loc->siblings != siblings)
                fail(E_INVALIDARG, u"the shapes of a group must share one parent");
            siblings = loc->siblings;
            indices.push_back(loc->index);
        }
        // Repeated ids give repeated indices, which are dropped here; the ascending order puts the
        // members into the group in their stacking order.
        std::sort(indices.begin(), indices.end());
        indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
        model::Shape g = model::group({});
        g.id = groupId;
        for (size_t i : indices)
            g.children.push_back((*siblings)[i]);
        // Erasing from the highest index down keeps the lower indices valid.
        for (auto it = indices.rbegin(); it != indices.rend(); ++it)
            siblings->erase(siblings->begin() + static_cast<std::ptrdiff_t>(*it));
        // The group goes where the front-most member was, less the members taken from below it:
        // with indices {1, 3, 4}, place is 4 + 1 - 3 = 2, just after the two shapes left at 0 and
        // 1.
        const size_t place = indices.back() + 1 - indices.size();
        siblings->insert(siblings->begin() + static_cast<std::ptrdiff_t>(place), std::move(g));

        auto& sel = d.selection;
        auto isMember = [&](model::Id id) {
            return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
        };
        // The first selected member's entry becomes the group and any later member entries are
        // removed; with no member selected, the selection is unchanged.
        auto first = std::find_if(sel.begin(), sel.end(), isMember);
        if (first != sel.end()) {
            *first = groupId;
            sel.erase(std::remove_if(first + 1, sel.end(), isMember), sel.end());
        }
    }

    EntryPtr doc_;
    std::vector<model::Id> ids_;
};

class ShapeObject final : public ComObject<IVGShape> {
public:
    // A shape id of 0 makes this object stand for the document's current selection instead of one
    // shape.
    ShapeObject(StatePtr state, EntryPtr doc, model::Id shape)
        : ComObject(std::move(state)), doc_(doc), shape_(shape) {}

    HRESULT get_Type(int32_t* out) override {
        // A selection reports ShapeNone here and an empty name below.
        return call("IVGShape.get_Type",
                    [&] { *need(out) = isSelection() ? ShapeNone : shape().type; });
    }
    HRESULT get_Name(BSTR* out) override {
        return call("IVGShape.get_Name", [&] {
            *need(out) = allocBstr(isSelection() ? std::u16string() : shape().name);
        });
    }
    HRESULT get_PositionX(double* out) override {
        return call("IVGShape.get_PositionX", [&] { *need(out) = box().x; });
    }
    HRESULT get_PositionY(double* out) override {
        return call("IVGShape.get_PositionY", [&] { *need(out) = box().y; });
    }
    HRESULT get_SizeWidth(double* out) override {
        return call("IVGShape.get_SizeWidth", [&] { *need(out) = box().width; });
    }
    HRESULT get_SizeHeight(double* out) override {
        return call("IVGShape.get_SizeHeight", [&] { *need(out) = box().height; });
    }
    HRESULT get_Selected(VARIANT_BOOL* out) override {
        return call("IVGShape.get_Selected", [&] {
            // A selection object always counts as selected; for a shape, shape() is called only so
            // that a gone shape fails the call.
            bool selected = true;
            if (!isSelection()) {
                shape();
                const auto& sel = doc_->drawing.selection;
                selected = std::find(sel.begin(), sel.end(), shape_) != sel.end();
            }
            *need(out) = selected ? VARIANT_TRUE : VARIANT_FALSE;
        });
    }
    HRESULT get_Fill(IVGFill** out) override {
        return call("IVGShape.get_Fill", [&] {
            ownShape(u"a selection has no fill of its own");
            *need(out) = newFillObject(state_, doc_, shape_);
        });
    }
    HRESULT get_Outline(IVGOutline** out) override {
        return call("IVGShape.get_Outline", [&] {
            ownShape(u"a selection has no outline of its own");
            *need(out) = newOutlineObject(state_, doc_, shape_);
        });
    }
    HRESULT get_Shapes(IVGShapes** out) override {
        return call("IVGShape.get_Shapes", [&] {
            // A selection lists the selected shapes; a shape lists its group members, which is an
            // empty collection for a shape without members.
            ShapeSource source{ShapeSource::Kind::Selection};
            if (isSelection()) {
                openDocument(doc_);
            } else {
                shape();
                source = ShapeSource{ShapeSource::Kind::Group, 0, 0, shape_};
            }
            *need(out) = newShapesObject(state_, doc_, source);
        });
    }
    HRESULT AddToSelection() override {
        return call("IVGShape.AddToSelection", [&] {
            // For the selection object nothing changes beyond checking that the document is open;
            // otherwise the shape is appended to the selection unless it is already there.
            if (isSelection()) {
                openDocument(doc_);
                return;
            }
            shape();
            state_->select(*doc_, [&](model::Drawing& d) {
                if (std::find(d.selection.begin(), d.selection.end(), shape_) == d.selection.end())
                    d.selection.push_back(shape_);
            });
        });
    }
    HRESULT Ungroup(IVGShapeRange** out) override {
        return call("IVGShape.Ungroup", [&] {
            need(out);
            if (isSelection() || shape().type != ShapeGroup)
                fail(E_FAIL, u"only a group can be ungrouped");
            // The members are listed front first before the edit moves them; their ids stay the
            // same, so the returned range names them in their new place.
            const auto members = model::frontFirst(shape().children);
            state_->edit(*doc_, u"Ungroup", [&](model::Drawing& d) { ungroup(d); });
            *out = newShapeRangeObject(state_, doc_, members);
        });
    }
    HRESULT AlignAndDistribute(int32_t horizontalMode, int32_t verticalMode, int32_t alignTo,
                               int32_t distributeArea, VARIANT_BOOL, int32_t textAlignOrigin,
                               double pointX, double pointY, IVGRect*) override {
        return call("IVGShape.AlignAndDistribute", [&] {
            DocumentEntry& d = openDocument(doc_);
            const AlignRequest r = alignRequest(d, horizontalMode, verticalMode, alignTo,
                                                distributeArea, textAlignOrigin, pointX, pointY);
            // A selection aligns the selected shapes together; a single shape is aligned alone.
            std::vector<model::Id> ids = d.drawing.selection;
            if (!isSelection()) {
                shape();
                ids = {shape_};
            }
            alignShapes(*state_, d, ids, r);
        });
    }

    HRESULT ConvertToCurves() override {
        return call("IVGShape.ConvertToCurves", [&] {
            ownShape(u"convert the selected shapes one by one");
            // When toCurve gives nothing, the shape stays as it is and no step is recorded.
            auto curve = ops::toCurve(shape());
            if (!curve)
                return;
            changeInPlace(u"Convert to curves", [&](model::Shape& s) { s = std::move(*curve); });
        });
    }
    HRESULT get_PowerClip(IVGPowerClip** out) override {
        return call("IVGShape.get_PowerClip", [&] {
            need(out);
            // A shape with an empty PowerClip yields a null pointer and success, not a failure.
            ownShape(u"a selection has no PowerClip of its own");
            *out = shape().powerClip.empty() ? nullptr : newPowerClipObject(state_, doc_, shape_);
        });
    }
    HRESULT get_Bitmap(IVGBitmap** out) override {
        return call("IVGShape.get_Bitmap", [&] {
            need(out);
            ownShape(u"a selection has no bitmap of its own");
            if (shape().type != ShapeBitmap)
                fail(E_FAIL, u"the shape is not a bitmap");
            *out = newBitmapObject(state_, doc_, shape_);
        });
    }
    HRESULT ConvertToBitmapEx(int32_t mode, VARIANT_BOOL, VARIANT_BOOL transparent,
                              int32_t resolution, int32_t antiAliasing, VARIANT_BOOL, VARIANT_BOOL,
                              int32_t overprintBlackLimit, IVGShape** out) override {
        return call("IVGShape.ConvertToBitmapEx", [&] {
            need(out);
            ownShape(u"convert the selected shapes one by one");
            // Every range is checked before rendering, so a bad argument changes nothing.
            if (mode < model::ImageBlackAndWhite || mode > model::ImageSpotMultiChannel)
                fail(E_INVALIDARG, u"the image mode is 0 to 10");
            if (resolution < 1 || resolution > 100000)
                fail(E_INVALIDARG, u"the resolution is 1 to 100000 dpi");
            if (antiAliasing != 0 && antiAliasing != 1)
                fail(E_INVALIDARG, u"the anti-aliasing type is 0 (none) or 1 (smooth)");
            if (overprintBlackLimit < 0 || overprintBlackLimit > 100)
                fail(E_INVALIDARG, u"the overprint limit is 0 to 100");
            ops::ShapeBitmapOptions options;
            options.imageMode = mode;
            options.resolution = resolution;
            options.transparent = transparent != VARIANT_FALSE;
            options.antialiasing = antiAliasing == 1;
            model::Shape picture;
            // Rendering happens before the edit, so a shape that cannot be drawn, or would be too
            // large, fails without recording a step; each exception type gets its own message.
            try {
                picture = ops::renderShapeToBitmap(shape(), options);
            } catch (const std::invalid_argument& e) {
                fail(E_FAIL, u"the shape cannot become a bitmap: " + fromUtf8(e.what()));
            } catch (const std::length_error& e) {
                fail(E_FAIL, u"the bitmap would be too large: " + fromUtf8(e.what()));
            }
            // The bitmap gets a new id and keeps the shape's name.
            picture.id = state_->newId();
            picture.name = shape().name;
            const model::Id old = shape_, fresh = picture.id;
            // The ids inside the shape are read before the edit replaces it, so that they can be
            // cleared from the selection afterwards.
            const auto inside = model::idsWithin(shape());
            DocumentEntry& d = openDocument(doc_);
            state_->editInPlace(d, u"Convert to bitmap", [&](model::Drawing& target) {
                // editInPlace may hand over a drawing other than the document's own; only the
                // document's own is searched through the entry's locate.
                auto loc = &target == &d.drawing ? d.locate(old) : model::locate(target, old);
                if (!loc)
                    failGone();
                loc->shape() = std::move(picture);
                auto& sel = target.selection;
                // The old id in the selection turns into the new one at the same place; selected
                // ids of shapes that lay inside are dropped, since the bitmap replaced them.
                for (model::Id& id : sel)
                    if (id == old)
                        id = fresh;
                sel.erase(std::remove_if(sel.begin(), sel.end(),
                                         [&](model::Id id) {
                                             return id != old &&
                                                    std::find(inside.begin(), inside.end(), id) !=
                                                        inside.end();
                                         }),
                          sel.end());
            });
            *out = newShapeObject(state_, doc_, fresh);
        });
    }
    HRESULT GetMatrix(double* d11, double* d12, double* d21, double* d22, double* tx,
                      double* ty) override {
        return call("IVGShape.GetMatrix", [&] {
            for (double* p : {d11, d12, d21, d22, tx, ty})
                need(p);
            ownShape(u"a selection has no matrix of its own");
            // The four linear parts are returned as they are; only the offsets are converted to
            // the document's unit.
            const model::Matrix& m = shape().matrix;
            *d11 = m.m11;
            *d12 = m.m12;
            *d21 = m.m21;
            *d22 = m.m22;
            *tx = toUnit(m.dx, doc_->unit);
            *ty = toUnit(m.dy, doc_->unit);
        });
    }
    HRESULT SetMatrix(double d11, double d12, double d21, double d22, double tx,
                      double ty) override {
        return call("IVGShape.SetMatrix", [&] {
            ownShape(u"a selection has no matrix of its own");
            for (double v : {d11, d12, d21, d22, tx, ty})
                if (!std::isfinite(v))
                    fail(E_INVALIDARG, u"a matrix value is not a finite number");
            // A determinant at or near zero flattens the shape: 2, 4, 1, 2 gives 2*2 - 4*1 = 0 and
            // is refused.
            const double det = d11 * d22 - d12 * d21;
            if (!(std::abs(det) > 1e-12))
                fail(E_INVALIDARG, u"the matrix flattens the shape (its determinant is 0)");
            const model::Matrix m{
                d11, d12, d21, d22, fromUnit(tx, doc_->unit), fromUnit(ty, doc_->unit)};
            // Setting the matrix the shape already has records no step.
            if (m == shape().matrix)
                return;
            changeInPlace(u"Transform", [&](model::Shape& s) { s.matrix = m; });
        });
    }
    HRESULT ClearTransformations() override {
        return call("IVGShape.ClearTransformations", [&] {
            ownShape(u"a selection has no matrix of its own");
            // An identity matrix needs no clearing and records no step.
            if (shape().matrix.isIdentity())
                return;
            changeInPlace(u"Clear transformations",
                          [&](model::Shape& s) { s.matrix = model::Matrix{}; });
        });
    }
    HRESULT CreateSelection() override {
        return call("IVGShape.CreateSelection", [&] {
            // For the selection object nothing changes beyond checking that the document is open.
            if (isSelection()) {
                openDocument(doc_);
                return;
            }
            shape();
            state_->select(*doc_, [&](model::Drawing& d) { d.selection = {shape_}; });
        });
    }
    HRESULT Duplicate(double dx, double dy, IVGShape** out) override {
        return call("IVGShape.Duplicate", [&] {
            need(out);
            // Duplicate always works on a copy and returns the copy's id, whatever
            // applyToDuplicate says; Move and the other transforms follow that setting.
            const Offset by = offset(dx, dy);
            const model::Id copy = transform(
                u"Duplicate", true, [&](model::Shape& s) { model::move(s, by.dx, by.dy); });
            *out = newShapeObject(state_, doc_, copy);
        });
    }
    HRESULT Move(double dx, double dy) override {
        return call("IVGShape.Move", [&] {
            const Offset by = offset(dx, dy);
            transform(u"Move", doc_->applyToDuplicate,
                      [&](model::Shape& s) { model::move(s, by.dx, by.dy); });
        });
    }
    HRESULT Rotate(double angle) override {
        return call("IVGShape.Rotate", [&] {
            ownShape(actOnSelected);
            if (!std::isfinite(angle))
                fail(E_INVALIDARG, u"the angle is not a finite number");
            const auto box = model::bounds(shape());
            if (!box)
                fail(E_FAIL, u"the shape has no extent to turn about");
            // The turn is about the centre of the shape's box: the centre is moved to the origin,
            // turned, and moved back.
            const double cx = box->x + box->width / 2, cy = box->y + box->height / 2;
            // A whole turn leaves the matrix exactly as it was.
            const model::Matrix by = std::fmod(angle, 360.0) == 0
                                         ? model::Matrix{}
                                         : model::translation(-cx, -cy)
                                               .then(model::rotation(angle))
                                               .then(model::translation(cx, cy));
            // Working in place, transform compares the result with the shape, so a whole turn,
            // including -360 since fmod gives -0, records no step.
            transform(u"Rotate", doc_->applyToDuplicate,
                      [&](model::Shape& s) { s.matrix = s.matrix.then(by); });
        });
    }
    HRESULT put_SizeWidth(double value) override {
        return call("IVGShape.put_SizeWidth", [&] { resize(value, true); });
    }
    HRESULT put_SizeHeight(double value) override {
        return call("IVGShape.put_SizeHeight", [&] { resize(value, false); });
    }
    HRESULT GetBoundingBox(double* x, double* y, double* width, double* height,
                           VARIANT_BOOL useOutline) override {
        return call("IVGShape.GetBoundingBox", [&] {
            for (double* p : {x, y, width, height})
                need(p);
            // A selection gives the box around all selected shapes; with nothing to measure, all
            // four values are 0.
            const bool outline = useOutline != VARIANT_FALSE;
            std::optional<model::Box> b;
            if (isSelection()) {
                for (model::Id id : openDocument(doc_).drawing.selection)
                    b = model::unite(b, boundingBox(liveShape(doc_, id), outline));
            } else {
                b = boundingBox(shape(), outline);
            }
            const model::Box r = b.value_or(model::Box{});
            const int32_t unit = doc_->unit;
            *x = toUnit(r.x, unit);
            *y = toUnit(r.y, unit);
            *width = toUnit(r.width, unit);
            *height = toUnit(r.height, unit);
        });
    }
    HRESULT get_Text(IVGText** out) override {
        return call("IVGShape.get_Text", [&] {
            need(out);
            ownShape(u"a selection has no text of its own");
            if (shape().type != ShapeText)
                fail(E_FAIL, u"the shape is not a text");
            *out = newTextObject(state_, doc_, shape_);
        });
    }

    // For ranges, which take shapes of their own document only.
    const EntryPtr& document() const { return doc_; }
    model::Id id() const { return shape_; }

private:
    // Refusal shared by the methods that change one shape's geometry or copy it.
    static constexpr const char16_t* actOnSelected =
        u"the selection is not one shape; act on the selected shapes one by one";

    Offset offset(double dx, double dy) {
        // openDocument fails the call if the document is no longer open, before its unit is read.
        const int32_t unit = openDocument(doc_).unit;
        return Offset{coordinateFrom(dx, unit), coordinateFrom(dy, unit)};
    }

    // Changes the shape as one step; with `onCopy` a copy made directly in
    // front of it (fresh ids throughout) takes the change instead and the
    // shape stays as it was. Returns the id of the shape changed.
    model::Id transform(const std::u16string& step, bool onCopy,
                        const std::function<void(model::Shape&)>& change) {
        // A selection or a gone shape is refused before anything changes.
        ownShape(actOnSelected);
        DocumentEntry& d = openDocument(doc_);
        // The change is tried on a copy first; in place, a result equal to the shape records no
        // step.
        model::Shape next = shape();
        change(next);
        if (!onCopy) {
            if (next != shape())
                changeInPlace(step, [&](model::Shape& s) { s = std::move(next); });
            return shape_;
        }
        // The ids are given before the edit so that the copy's id is known and can be returned.
        giveIds(*state_, next);
        const model::Id copy = next.id;
        state_->editInPlace(d, step, [&](model::Drawing& target) {
            // placeIn finds the original in whichever drawing the edit hands over, and the copy
            // goes right after it in that list.
            const model::Location loc = placeIn(d, target, shape_);
            auto& list = *loc.siblings;
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(loc.index) + 1, std::move(next));
        });
        return copy;
    }

    // Scales about the lower-left corner of the shape's box so that the
    // box gets the size asked for along one axis.
    void resize(double value, bool horizontal) {
        ownShape(actOnSelected);
        const double size = coordinateFrom(value, openDocument(doc_).unit);
        // The negated test also refuses NaN, not just zero and negative sizes.
        if (!(size > 0))
            fail(E_INVALIDARG, u"a size must be above 0");
        const auto box = model::bounds(shape());
        const double now = box ? (horizontal ? box->width : box->height) : 0;
        // A shape with no box, or with zero width or height along the axis asked for, cannot be
        // scaled to a size.
        if (!(now > 0))
            fail(E_FAIL, horizontal ? u"the shape has no width to scale"
                                    : u"the shape has no height to scale");
        // A box 50 wide asked to be 100 gives k = 2; with the box at x = 10, the left edge stays
        // at 10 and the right edge moves from 60 to 110.
        const double k = size / now;
        const model::Matrix by = model::translation(-box->x, -box->y)
                                     .then(horizontal ? model::scaling(k, 1) : model::scaling(1, k))
                                     .then(model::translation(box->x, box->y));
        transform(u"Size", doc_->applyToDuplicate,
                  [&](model::Shape& s) { s.matrix = s.matrix.then(by); });
    }

    // One change to this shape that cannot fail once it starts.
    template <class F> void changeInPlace(const std::u16string& step, F&& change) {
        DocumentEntry& d = openDocument(doc_);
        state_->editInPlace(d, step, [&](model::Drawing& target) {
            // The change runs on the shape inside the drawing the edit hands over; if the shape is
            // not there, the step fails.
            auto loc = &target == &d.drawing ? d.locate(shape_) : model::locate(target, shape_);
            if (!loc)
                failGone();
            change(loc->shape());
        });
    }

    // The members take the group's place in the stacking order and, when it
    // was selected, its place in the selection.
    void ungroup(model::Drawing& d) {
        // Only called after Ungroup has checked that the shape exists and is a group, so loc is
        // not tested here.
        auto loc = model::locate(d, shape_);
        // The members are moved out before the group itself is erased.
        std::vector<model::Shape> members = std::move(loc->shape().children);
        // Members keep where they are drawn: the group's matrix passes on to them.
        const model::Matrix groupMatrix = loc->shape().matrix;
        // Each member's own matrix comes first and the group's is applied after it.
        if (!groupMatrix.isIdentity())
            for (model::Shape& m : members)
                m.matrix = m.matrix.then(groupMatrix);
        auto& siblings = *loc->siblings;
        const auto at = siblings.begin() + static_cast<std::ptrdiff_t>(loc->index);
        // erase returns the group's old position, where the members go in their stored order: [A,
        // G, B] with members [x, y] becomes [A, x, y, B].
        siblings.insert(siblings.erase(at), members.begin(), members.end());

        auto& sel = d.selection;
        auto it = std::find(sel.begin(), sel.end(), shape_);
        // When the group was not selected, the selection stays as it was.
        if (it == sel.end())
            return;
        std::vector<model::Id> added;
        // Members not yet selected take the group's place in the selection, front first; those
        // already selected keep their own entries.
        for (model::Id id : model::frontFirst(members))
            if (std::find(sel.begin(), sel.end(), id) == sel.end())
                added.push_back(id);
        sel.insert(sel.erase(it), added.begin(), added.end());
    }

    // Id 0 is reserved for the selection object.
    bool isSelection() const { return shape_ == 0; }
    model::Shape& shape() { return liveShape(doc_, shape_); }
    void ownShape(const char16_t* refusal) {
        if (isSelection())
            fail(E_FAIL, refusal);
        shape();
    }
    // The box in the document's unit; a selection's is that of its shapes.
    model::Box box() {
        std::optional<model::Box> b;
        if (isSelection())
            b = boundsOf(doc_, openDocument(doc_).drawing.selection);
        else
            b = model::bounds(shape());
        // With nothing to measure, such as an empty selection or a shape without extent, the box
        // is all zeros.
        model::Box r = b.value_or(model::Box{});
        const int32_t unit = doc_->unit;
        return model::Box{toUnit(r.x, unit), toUnit(r.y, unit), toUnit(r.width, unit),
                          toUnit(r.height, unit)};
    }

    EntryPtr doc_;
    model::Id shape_;
};

std::optional<ShapesOfObject> shapesOfObject(IVGShape* shape) {
    // Objects not made by this host fail the cast and give no result.
    auto* mine = dynamic_cast<ShapeObject*>(shape);
    if (!mine)
        return std::nullopt;
    const EntryPtr& doc = mine->document();
    if (mine->id() != 0)
        return ShapesOfObject{doc, {mine->id()}};
    // A selection object stands for the shapes selected at the time of this call.
    return ShapesOfObject{doc, openDocument(doc).drawing.selection};
}

} // namespace

// Each call makes a new object; passing shape id 0 to newShapeObject makes the selection object.
IVGShapes* newShapesObject(const StatePtr& state, const EntryPtr& doc, ShapeSource source) {
    return new ShapesObject(state, doc, source);
}
IVGShapeRange* newShapeRangeObject(const StatePtr& state, const EntryPtr& doc,
                                   std::vector<model::Id> shapes) {
    return new ShapeRangeObject(state, doc, std::move(shapes));
}
IVGShape* newShapeObject(const StatePtr& state, const EntryPtr& doc, model::Id shape) {
    return new ShapeObject(state, doc, shape);
}

} // namespace mosvik::host
