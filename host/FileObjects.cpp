// Options of saving and importing, and the handle of one import.
#include "ComObject.h"
#include "Objects.h"
#include "files/PictureImport.h"
#include "files/SvgImport.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <string>

namespace mosvik::host {

using namespace com;

namespace {

// Filter numbers accepted by newImportFilterObject; any other filter is rejected there.
constexpr int32_t importFilterPsd = 788;
constexpr int32_t importFilterSvg = 1345;
// Used when no save options are given. It is also the highest version put_Version accepts.
constexpr int32_t defaultFileVersion = 18;
// Upper bound for put_Resolution. Values from 0 up to and including this number are allowed.
constexpr int32_t highestImportResolution = 100000;
// Converts between inches and millimetres, because bitmap resolutions are per inch and page
// lengths are in millimetres.
constexpr double millimetresPerInch = 25.4;

// Formats integers for error texts by going through UTF-8.
std::u16string number(long long v) {
    return fromUtf8(std::to_string(v));
}

VARIANT_BOOL vb(bool b) {
    return b ? VARIANT_TRUE : VARIANT_FALSE;
}

// Holds the version that saveAsVersion reads back for SaveAs. It starts at defaultFileVersion.
class SaveAsOptionsObject final : public ComObject<IVGStructSaveAsOptions> {
public:
    using ComObject::ComObject;

    int32_t version() const { return version_; }

    HRESULT get_Version(int32_t* out) override {
        return call("IVGStructSaveAsOptions.get_Version", [&] { *need(out) = version_; });
    }
    // Both ends are inclusive, so 14 and 18 are accepted and 13 or 19 fail with the value named in
    // the text. A rejected value leaves version_ unchanged.
    HRESULT put_Version(int32_t value) override {
        return call("IVGStructSaveAsOptions.put_Version", [&] {
            if (value < 14 || value > 18)
                fail(E_INVALIDARG,
                     u"the file version is a host version from 14 to 18, not " + number(value));
            version_ = value;
        });
    }

private:
    int32_t version_ = defaultFileVersion;
};

// Values are read once, when newImportFilterObject makes a filter. Changing the options afterwards
// does not affect a filter already made.
class ImportOptionsObject final : public ComObject<IVGStructImportOptions> {
public:
    using ComObject::ComObject;

    int32_t resolution() const { return resolution_; }
    bool fitToSelection() const { return fitToSelection_; }

    HRESULT get_Resolution(int32_t* out) override {
        return call("IVGStructImportOptions.get_Resolution", [&] { *need(out) = resolution_; });
    }
    HRESULT put_Resolution(int32_t value) override {
        return call("IVGStructImportOptions.put_Resolution", [&] {
            if (value < 0 || value > highestImportResolution)
                fail(E_INVALIDARG, u"the resolution is 0 (the picture's own) to " +
                                       number(highestImportResolution) + u" dpi, not " +
                                       number(value));
            resolution_ = value;
        });
    }
    HRESULT get_FitToSelection(VARIANT_BOOL* out) override {
        return call("IVGStructImportOptions.get_FitToSelection",
                    [&] { *need(out) = vb(fitToSelection_); });
    }
    HRESULT put_FitToSelection(VARIANT_BOOL value) override {
        return call("IVGStructImportOptions.put_FitToSelection",
                    [&] { fitToSelection_ = value != VARIANT_FALSE; });
    }

private:
    // 0 means "keep the picture's own resolution"; place sets a resolution only when this is
    // positive.
    int32_t resolution_ = 0;
    bool fitToSelection_ = false;
};

// One pending import, carrying the option values copied at creation. Nothing is read or inserted
// until Finish is called.
class ImportFilterObject final : public ComObject<IVGImportFilter> {
public:
    ImportFilterObject(StatePtr state, EntryPtr doc, ShapeSource target, std::u16string fileName,
                       int32_t filter, int32_t resolution, bool fitToSelection)
        : ComObject(std::move(state)), doc_(std::move(doc)), target_(target),
          fileName_(std::move(fileName)), filter_(filter), resolution_(resolution),
          fitToSelection_(fitToSelection) {}

    // Runs at most once. finished_ is set before the document check and the file read, so a call
    // that fails, for a closed document or an unreadable file, still uses up the import.
    HRESULT Finish() override {
        return call("IVGImportFilter.Finish", [&] {
            if (finished_)
                fail(E_FAIL, u"this import has been finished already");
            finished_ = true;
            DocumentEntry& d = openDocument(doc_);
            if (filter_ == importFilterSvg) {
                finishSvg(d);
                return;
            }
            // Any filter other than SVG is PSD, since the factory accepts no others. The picture
            // gets a default fill and outline and a fresh id before the edit. The id is kept aside
            // because the shape is moved into the drawing, and the selection must still name it.
            model::Shape picture;
            picture.type = ShapeBitmap;
            try {
                picture.bitmap = files::readPsd(QString::fromStdU16String(fileName_));
            } catch (const files::PictureImportError& e) {
                fail(E_FAIL, fromUtf8(e.what()));
            }
            picture.fill = model::Fill{};
            picture.outline = model::Outline{};
            picture.id = state_->newId();
            const model::Id id = picture.id;
            state_->edit(d, u"Import", [&](model::Drawing& drawing) {
                place(drawing, std::move(picture));
                drawing.selection = {id};
            });
        });
    }

private:
    // The shapes of the file's first page become one group, centred on the
    // active page, in front of the target's shapes, and selected.
    void finishSvg(DocumentEntry& d) {
        // Only the first page of the file is used. Its shapes are gathered from every layer, in
        // layer order, into one flat list.
        model::Drawing file;
        try {
            file = files::loadSvg(QString::fromStdU16String(fileName_));
        } catch (const files::SvgError& e) {
            fail(E_FAIL, fromUtf8(e.what()));
        }
        std::vector<model::Shape> shapes;
        if (!file.pages.empty())
            for (model::Layer& layer : file.pages.front().layers)
                for (model::Shape& s : layer.shapes)
                    shapes.push_back(std::move(s));
        if (shapes.empty())
            fail(E_FAIL, u"the SVG file holds no shapes");
        // A file whose only shape is already a group is kept as it is; anything else is wrapped in
        // a new group, so one shape is always inserted.
        model::Shape imported = shapes.size() == 1 && shapes.front().type == ShapeGroup
                                    ? std::move(shapes.front())
                                    : model::group(std::move(shapes));
        // Every shape in the imported tree gets a new host id, so ids from the file cannot clash
        // with the document's own.
        giveIds(imported);
        const model::Id id = imported.id;
        state_->edit(d, u"Import", [&](model::Drawing& drawing) {
            Slot slot = targetSlot(drawing);
            // Centring uses the active page, or the target's page if there is no active page.
            // Example: a page at x 0 with width 210 and a box at x 10 with width 50 gives a shift
            // of 105 - 35 = 70. A shape with no bounds is left where it is.
            const model::Page* page = model::findPage(drawing, drawing.activePage);
            if (!page)
                page = slot.page;
            if (auto box = model::bounds(imported))
                model::move(imported, page->x + page->width / 2 - (box->x + box->width / 2),
                            page->y + page->height / 2 - (box->y + box->height / 2));
            slot.list->insert(slot.list->begin() + static_cast<std::ptrdiff_t>(slot.index),
                              std::move(imported));
            drawing.selection = {id};
        });
    }

    // Recurses through both group children and PowerClip contents, so nested shapes get fresh ids
    // as well.
    void giveIds(model::Shape& s) {
        s.id = state_->newId();
        for (model::Shape& c : s.children)
            giveIds(c);
        for (model::Shape& c : s.powerClip)
            giveIds(c);
    }

    // The list the picture goes into, and where in it.
    struct Slot {
        // Points into the drawing passed to the edit, so it is valid only inside that edit.
        std::vector<model::Shape>* list = nullptr;
        size_t index = 0;
        const model::Page* page = nullptr;
    };

    // The bitmap must record a positive, finite resolution of its own; otherwise its natural size
    // cannot be worked out. b refers into picture and is used only before picture is moved away.
    void place(model::Drawing& drawing, model::Shape picture) {
        model::Bitmap& b = picture.bitmap;
        const double ownX = b.resolutionX, ownY = b.resolutionY;
        if (!(ownX > 0 && ownY > 0 && std::isfinite(ownX) && std::isfinite(ownY)))
            fail(E_FAIL, u"the picture records no usable resolution");
        Slot slot;
        // Fitting applies only with exactly one selected shape whose local box has positive width
        // and height. The picture then takes that box and is inserted right after the shape among
        // its siblings. Otherwise the normal placement below is used.
        if (fitToSelection_ && drawing.selection.size() == 1) {
            auto loc = model::locate(drawing, drawing.selection.front());
            if (!loc)
                failGone();
            if (auto box = model::localBox(loc->shape());
                box && box->width > 0 && box->height > 0) {
                picture.x = box->x;
                picture.y = box->y;
                picture.width = box->width;
                picture.height = box->height;
                slot = Slot{loc->siblings, loc->index + 1, loc->page};
            }
        }
        // Normal placement is at the page origin, at natural size. For example, 600 pixels at 300
        // dpi is 2 inches, which is 50.8 mm.
        if (!slot.list) {
            slot = targetSlot(drawing);
            picture.x = slot.page->x;
            picture.y = slot.page->y;
            picture.width = b.pixels.width / ownX * millimetresPerInch;
            picture.height = b.pixels.height / ownY * millimetresPerInch;
        }
        // An explicit resolution overrides the recorded one. Otherwise it is derived from the
        // placed size, so a fitted picture reports its effective dpi: 600 pixels placed across
        // 25.4 mm gives 600 dpi.
        if (resolution_ > 0) {
            b.resolutionX = b.resolutionY = resolution_;
        } else {
            b.resolutionX = b.pixels.width / (picture.width / millimetresPerInch);
            b.resolutionY = b.pixels.height / (picture.height / millimetresPerInch);
        }
        slot.list->insert(slot.list->begin() + static_cast<std::ptrdiff_t>(slot.index),
                          std::move(picture));
    }

    // Appends at the end of the target's shape list: a PowerClip's contents, or a layer's shapes.
    // It fails as gone if the container shape, page or layer no longer exists.
    Slot targetSlot(model::Drawing& drawing) {
        if (target_.kind == ShapeSource::Kind::PowerClip) {
            auto loc = model::locate(drawing, target_.shape);
            if (!loc)
                failGone();
            auto& contents = loc->shape().powerClip;
            return Slot{&contents, contents.size(), loc->page};
        }
        model::Page* page = model::findPage(drawing, target_.page);
        model::Layer* layer = page ? model::findLayer(*page, target_.layer) : nullptr;
        if (!layer)
            failGone();
        return Slot{&layer->shapes, layer->shapes.size(), page};
    }

    EntryPtr doc_;
    ShapeSource target_;
    std::u16string fileName_;
    int32_t filter_;
    int32_t resolution_;
    bool fitToSelection_;
    bool finished_ = false;
};

} // namespace

IVGStructSaveAsOptions* newSaveAsOptionsObject(const StatePtr& state) {
    return new SaveAsOptionsObject(state);
}

IVGStructImportOptions* newImportOptionsObject(const StatePtr& state) {
    return new ImportOptionsObject(state);
}

// Checks in order: the document is open, a non-empty name, a known filter, and options made by
// this host's own factory. With no options, the defaults are resolution 0 and no fitting.
IVGImportFilter* newImportFilterObject(const StatePtr& state, const EntryPtr& doc,
                                       ShapeSource target, const char16_t* fileName, int32_t filter,
                                       IVGStructImportOptions* options) {
    openDocument(doc);
    const std::u16string name = fileName ? std::u16string(fileName) : std::u16string();
    if (name.empty())
        fail(E_INVALIDARG, u"no file name given");
    if (filter != importFilterPsd && filter != importFilterSvg)
        fail(E_INVALIDARG, u"unknown import filter " + number(filter) + u" (788 PSD, 1345 SVG)");
    int32_t resolution = 0;
    bool fit = false;
    if (options) {
        // Options from anywhere else fail the cast and are rejected, since only
        // ImportOptionsObject carries the values read here.
        const auto* mine = dynamic_cast<const ImportOptionsObject*>(options);
        if (!mine)
            fail(E_INVALIDARG, u"the import options were not made by CreateStructImportOptions");
        resolution = mine->resolution();
        fit = mine->fitToSelection();
    }
    return new ImportFilterObject(state, doc, target, name, filter, resolution, fit);
}

// No options means defaultFileVersion. Options not made by newSaveAsOptionsObject are rejected
// rather than ignored.
int32_t saveAsVersion(IVGStructSaveAsOptions* options) {
    if (!options)
        return defaultFileVersion;
    const auto* mine = dynamic_cast<const SaveAsOptionsObject*>(options);
    if (!mine)
        fail(E_INVALIDARG, u"the save options were not made by CreateStructSaveAsOptions");
    return mine->version();
}

} // namespace mosvik::host
