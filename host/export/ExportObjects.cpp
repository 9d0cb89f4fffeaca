// The automation side of bitmap export: the options value object and the
// handle IVGDocument::ExportEx returns, whose Finish renders and writes.
#include "BitmapExport.h"

#include "host/ComObject.h"
#include "host/Objects.h"
#include "host/Units.h"

#include <cmath>
#include <string>

namespace mosvik::host {

using namespace com;

namespace {

// Formats a value as decimal UTF-16 text so an error message can end in the refused value.
std::u16string number(long long v) {
    return fromUtf8(std::to_string(v));
}

// VARIANT_TRUE is -1, not 1, so a plain cast of the bool would give automation callers a value
// they do not read as true.
VARIANT_BOOL vb(bool b) {
    return b ? VARIANT_TRUE : VARIANT_FALSE;
}

// Every setter checks its value before it stores it and refuses a bad one with E_INVALIDARG, so
// values_ and area_ keep only accepted settings; the getters give them back unchanged.
class ExportOptionsObject final : public ComObject<IVGStructExportOptions> {
public:
    using ComObject::ComObject;

    // For ExportEx, under the host lock.
    const bitmap::Options& values() const { return values_; }
    // Empty when no area was set; a set area is in the document's unit and is converted to
    // millimetres only in makeExportFilter.
    const std::optional<model::Box>& area() const { return area_; }

    HRESULT get_AntiAliasingType(int32_t* out) override {
        return call("IVGStructExportOptions.get_AntiAliasingType",
                    [&] { *need(out) = values_.antiAliasing; });
    }
    HRESULT put_AntiAliasingType(int32_t value) override {
        return call("IVGStructExportOptions.put_AntiAliasingType", [&] {
            // Both ends count, so 0 and 1 are stored and 2 is refused with the text "…, not 2".
            within(value, 0, 1, u"the anti-aliasing type is 0 (none) or 1 (smooth)");
            values_.antiAliasing = value;
        });
    }
    HRESULT get_ImageType(int32_t* out) override {
        return call("IVGStructExportOptions.get_ImageType",
                    [&] { *need(out) = values_.imageType; });
    }
    HRESULT put_ImageType(int32_t value) override {
        return call("IVGStructExportOptions.put_ImageType", [&] {
            // Every value from 0 through 10 is stored; the writers decide how each one maps to a
            // file layout.
            within(value, 0, 10, u"the image type is 0 to 10 (the colour-mode list)");
            values_.imageType = value;
        });
    }
    HRESULT get_Compression(int32_t* out) override {
        return call("IVGStructExportOptions.get_Compression",
                    [&] { *need(out) = values_.compression; });
    }
    HRESULT put_Compression(int32_t value) override {
        return call("IVGStructExportOptions.put_Compression", [&] {
            within(value, 0, 9, u"the compression is 0 to 9 (the compression list)");
            values_.compression = value;
        });
    }
    HRESULT get_UseColorProfile(VARIANT_BOOL* out) override {
        return call("IVGStructExportOptions.get_UseColorProfile",
                    [&] { *need(out) = vb(values_.useColorProfile); });
    }
    HRESULT put_UseColorProfile(VARIANT_BOOL value) override {
        return call("IVGStructExportOptions.put_UseColorProfile",
                    [&] { values_.useColorProfile = value != VARIANT_FALSE; });
    }
    HRESULT get_TransparentBG(VARIANT_BOOL* out) override {
        return call("IVGStructExportOptions.get_TransparentBG",
                    [&] { *need(out) = vb(values_.transparentBackground); });
    }
    HRESULT put_TransparentBG(VARIANT_BOOL value) override {
        return call("IVGStructExportOptions.put_TransparentBG",
                    [&] { values_.transparentBackground = value != VARIANT_FALSE; });
    }
    HRESULT get_AlwaysOverprintBlack(VARIANT_BOOL* out) override {
        return call("IVGStructExportOptions.get_AlwaysOverprintBlack",
                    [&] { *need(out) = vb(values_.overprintBlack); });
    }
    HRESULT put_AlwaysOverprintBlack(VARIANT_BOOL value) override {
        return call("IVGStructExportOptions.put_AlwaysOverprintBlack",
                    [&] { values_.overprintBlack = value != VARIANT_FALSE; });
    }
    HRESULT get_MaintainLayers(VARIANT_BOOL* out) override {
        return call("IVGStructExportOptions.get_MaintainLayers",
                    [&] { *need(out) = vb(values_.maintainLayers); });
    }
    HRESULT put_MaintainLayers(VARIANT_BOOL value) override {
        return call("IVGStructExportOptions.put_MaintainLayers",
                    [&] { values_.maintainLayers = value != VARIANT_FALSE; });
    }
    HRESULT get_ResolutionX(int32_t* out) override {
        return call("IVGStructExportOptions.get_ResolutionX",
                    [&] { *need(out) = values_.resolutionX; });
    }
    HRESULT put_ResolutionX(int32_t value) override {
        return call("IVGStructExportOptions.put_ResolutionX", [&] {
            atLeast(value, 1, u"a resolution is at least 1 dpi");
            values_.resolutionX = value;
        });
    }
    HRESULT get_ResolutionY(int32_t* out) override {
        return call("IVGStructExportOptions.get_ResolutionY",
                    [&] { *need(out) = values_.resolutionY; });
    }
    HRESULT put_ResolutionY(int32_t value) override {
        return call("IVGStructExportOptions.put_ResolutionY", [&] {
            atLeast(value, 1, u"a resolution is at least 1 dpi");
            values_.resolutionY = value;
        });
    }
    HRESULT get_SizeX(int32_t* out) override {
        return call("IVGStructExportOptions.get_SizeX", [&] { *need(out) = values_.sizeX; });
    }
    HRESULT put_SizeX(int32_t value) override {
        return call("IVGStructExportOptions.put_SizeX", [&] {
            // Zero is stored as it is and means the size comes from the area, so only negative
            // values are refused here.
            atLeast(value, 0, u"an image size is 0 (from the area) or more pixels");
            values_.sizeX = value;
        });
    }
    HRESULT get_SizeY(int32_t* out) override {
        return call("IVGStructExportOptions.get_SizeY", [&] { *need(out) = values_.sizeY; });
    }
    HRESULT put_SizeY(int32_t value) override {
        return call("IVGStructExportOptions.put_SizeY", [&] {
            atLeast(value, 0, u"an image size is 0 (from the area) or more pixels");
            values_.sizeY = value;
        });
    }
    // With no area set, the result is a null rectangle and a success status, not an error; each
    // call builds a new rectangle object.
    HRESULT get_ExportArea(IVGRect** out) override {
        return call("IVGStructExportOptions.get_ExportArea", [&] {
            *need(out) =
                area_ ? newRectObject(state_, area_->x, area_->y, area_->width, area_->height)
                      : nullptr;
        });
    }
    // A null rectangle clears the area. Otherwise all four values are read and checked first, and
    // area_ is assigned only at the end, so any failure leaves the previous area in place.
    HRESULT put_ExportArea(IVGRect* value) override {
        return call("IVGStructExportOptions.put_ExportArea", [&] {
            if (!value) {
                area_.reset();
                return;
            }
            model::Box box;
            read(value, value->get_x(&box.x));
            read(value, value->get_y(&box.y));
            read(value, value->get_Width(&box.width));
            read(value, value->get_Height(&box.height));
            // Finiteness is checked before the sign test because a NaN width would fail "width >
            // 0" and get the less telling message.
            if (!(std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.width) &&
                  std::isfinite(box.height)))
                fail(E_INVALIDARG, u"the export area is not a finite rectangle");
            if (!(box.width > 0 && box.height > 0))
                fail(E_INVALIDARG, u"an export area needs a positive width and height");
            area_ = box;
        });
    }

private:
    // Both bounds are inclusive: within(10, 0, 10, …) passes, and 11 fails with the rule followed
    // by ", not 11".
    static void within(int32_t value, int32_t low, int32_t high, const std::u16string& rule) {
        if (value < low || value > high)
            fail(E_INVALIDARG, rule + u", not " + number(value));
    }
    static void atLeast(int32_t value, int32_t low, const std::u16string& rule) {
        if (value < low)
            fail(E_INVALIDARG, rule + u", not " + number(value));
    }
    // A failing getter of a foreign rectangle passes its status and text on.
    static void read(IVGRect*, HRESULT status) {
        // A negative HRESULT is a failure. The foreign getter's own status is passed on, not
        // replaced by E_INVALIDARG, so the caller sees why the read failed.
        if (status < 0)
            fail(status, u"the export area cannot be read (" + lastErrorText() + u")");
    }

    bitmap::Options values_;
    std::optional<model::Box> area_; // the document's unit, as given
};

class ExportFilterObject final : public ComObject<IVGExportFilter> {
public:
    // Everything Finish needs, fixed when the handle is made. The area is already in millimetres.
    // shapes is set only for a selection export and stays nullopt for a whole page.
    struct Request {
        std::u16string fileName;
        int32_t filter = 0;
        bitmap::FileType type = bitmap::FileType::Png;
        bitmap::Options options;
        std::optional<model::Box> area; // millimetres
        model::Id page = 0;
        std::optional<std::vector<model::Id>> shapes;
    };

    ExportFilterObject(StatePtr state, EntryPtr doc, Request request)
        : ComObject(std::move(state)), doc_(std::move(doc)), request_(std::move(request)) {}

    // Prepares under the host lock (a snapshot of the page), then renders
    // and writes without it, so the user interface keeps working meanwhile.
    HRESULT Finish() override {
        // The prepare step and the event run inside call(). Writing runs after it, so a failure
        // during writing is turned into a status by the catch clauses below.
        constexpr const char* operation = "IVGExportFilter.Finish";
        std::optional<bitmap::Job> job;
        const QString file = QString::fromStdU16String(request_.fileName);
        const HRESULT prepared = call(operation, [&] {
            // A handle exports once, and a second Finish is refused.
            if (finished_)
                fail(E_FAIL, u"this export has been finished already");
            // The flag is set before prepare(), so a handle whose preparation failed cannot be
            // finished again either.
            finished_ = true;
            job = prepare();
            // BeforeExport is raised only after preparation succeeded, so a missing page or shape
            // raises no event.
            state_->raise(state_->makeEvent(EvDocumentBeforeExport, eventArgs()));
        });
        // On failure no file has been touched, and call() has already produced the status and its
        // text.
        if (prepared < 0)
            return prepared;
        try {
            // job is always set here, because a successful call() ran prepare() to its end. The
            // render works only from the job's copy of the page.
            bitmap::writeBitmap(*job, file);
        } catch (const bitmap::ExportError& e) {
            setLastErrorText(describeFailure(operation, fromUtf8(e.what())));
            return E_FAIL;
        } catch (const std::bad_alloc&) {
            setLastErrorText(describeFailure(operation, u"out of memory"));
            return E_OUTOFMEMORY;
        } catch (const std::exception& e) {
            setLastErrorText(describeFailure(operation, internalErrorText(e)));
            return E_FAIL;
        }
        try {
            // AfterExport follows only a file that was written and committed without error.
            state_->raise(state_->makeEvent(EvDocumentAfterExport, eventArgs()));
        } catch (const std::invalid_argument&) {
            // The document closed while its file was written: no one to tell.
        }
        return S_OK;
    }

private:
    // The document can change between ExportEx and Finish, so the page and every requested shape
    // are looked up again and refused if they are gone.
    bitmap::Job prepare() {
        DocumentEntry& d = openDocument(doc_);
        const model::Page* page = model::findPage(d.drawing, request_.page);
        if (!page)
            fail(E_FAIL, u"the page to export no longer exists");
        if (request_.shapes)
            for (model::Id id : *request_.shapes)
                if (!model::findShape(d.drawing, id))
                    fail(E_FAIL, u"a shape to export no longer exists");
        bitmap::Job job;
        job.type = request_.type;
        job.options = request_.options;
        // The page is copied into the job, which is the snapshot that lets rendering run after the
        // host lock is released.
        job.page = *page;
        job.shapes = request_.shapes;
        try {
            // Area and pixel size errors are reported as failures to write this file name, with
            // the cause added, and never reach writeBitmap.
            job.area = bitmap::exportArea(job.page, request_.area, job.shapes, job.options);
            job.size = bitmap::imageSize(job.area, job.options, job.type);
        } catch (const bitmap::ExportError& e) {
            fail(E_FAIL, u"cannot write \"" + request_.fileName + u"\": " + fromUtf8(e.what()));
        }
        return job;
    }

    std::vector<EventArg> eventArgs() const {
        // BeforeExport and AfterExport get the same arguments: the document, the file name, the
        // filter code and a true flag.
        return {EventArg::doc(doc_->id), EventArg::string(request_.fileName),
                EventArg::integer(request_.filter), EventArg::boolean(true)};
    }

    EntryPtr doc_;
    Request request_;
    bool finished_ = false;
};

} // namespace

IVGStructExportOptions* newExportOptionsObject(const StatePtr& state) {
    // The new object starts from bitmap::Options' defaults and no area.
    return new ExportOptionsObject(state);
}

namespace {

// The handle of an export whose options are known and checked.
IVGExportFilter* makeExportFilter(const StatePtr& state, const EntryPtr& doc,
                                  const char16_t* fileName, int32_t filter, int32_t range,
                                  const bitmap::Options& options,
                                  const std::optional<model::Box>& areaInUnit,
                                  IDispatch* paletteOptions) {
    // The checks run in this order: file name, filter, range, palette options. The first one that
    // fails decides the error.
    DocumentEntry& d = openDocument(doc);
    ExportFilterObject::Request r;
    // A null name is treated as empty and refused on the next line.
    r.fileName = fileName ? std::u16string(fileName) : std::u16string();
    if (r.fileName.empty())
        fail(E_INVALIDARG, u"no file name given");
    // fileTypeOf maps a filter code to a file type. An unknown code gives no type, and the message
    // lists the accepted codes.
    const auto type = bitmap::fileTypeOf(filter);
    if (!type)
        fail(E_INVALIDARG, u"unknown export filter " + number(filter) +
                               u" (774 JPG, 773 GIF, 802 PNG, 769 BMP, 788 PSD)");
    if (range != 1 && range != 2)
        fail(E_INVALIDARG,
             u"unknown export range " + number(range) + u" (1 the current page, 2 the selection)");
    if (paletteOptions)
        fail(E_INVALIDARG, u"palette options are not supported");
    r.filter = filter;
    r.type = *type;
    r.options = options;
    // Each of the four values is converted on its own from the document's unit, because Request
    // keeps the area in millimetres.
    if (const auto& a = areaInUnit)
        r.area = model::Box{fromUnit(a->x, d.unit), fromUnit(a->y, d.unit),
                            fromUnit(a->width, d.unit), fromUnit(a->height, d.unit)};
    // Range 1 exports the active page with shapes left unset. Range 2 takes the page of the first
    // selected shape and keeps every selected id, and prepare() checks each one again.
    if (range == 1) {
        r.page = d.drawing.activePage;
    } else {
        if (d.drawing.selection.empty())
            fail(E_FAIL, u"nothing is selected");
        auto where = d.locate(d.drawing.selection.front());
        // The first selected id no longer matches a shape in the drawing.
        if (!where)
            failGone();
        r.page = where->page->id;
        r.shapes = d.drawing.selection;
    }
    return new ExportFilterObject(state, doc, std::move(r));
}

} // namespace

// Accepts options objects made here, and only those; dynamic_cast tells them apart from other
// implementations of the interface, whose values could not be read directly.
IVGExportFilter* newExportFilterObject(const StatePtr& state, const EntryPtr& doc,
                                       const char16_t* fileName, int32_t filter, int32_t range,
                                       IVGStructExportOptions* options, IDispatch* paletteOptions) {
    if (!options)
        fail(E_INVALIDARG, u"no export options given");
    const auto* mine = dynamic_cast<const ExportOptionsObject*>(options);
    if (!mine)
        fail(E_INVALIDARG, u"the export options were not made by CreateStructExportOptions");
    return makeExportFilter(state, doc, fileName, filter, range, mine->values(), mine->area(),
                            paletteOptions);
}

// Builds the same Options from plain arguments. overprintBlack has no argument here, so it keeps
// its default.
IVGExportFilter* newExportBitmapFilterObject(
    const StatePtr& state, const EntryPtr& doc, const char16_t* fileName, int32_t filter,
    int32_t range, int32_t imageType, int32_t width, int32_t height, int32_t resolutionX,
    int32_t resolutionY, int32_t antiAliasing, bool transparentBG, bool useColorProfile,
    bool maintainLayers, int32_t compression, IDispatch* paletteOptions, IVGRect* exportArea) {
    // The same rules as the options object's setters, so both ways of
    // exporting accept and refuse the same values.
    auto refuseUnless = [](bool ok, const std::u16string& rule, long long value) {
        if (!ok)
            fail(E_INVALIDARG, rule + u", not " + number(value));
    };
    refuseUnless(antiAliasing == 0 || antiAliasing == 1,
                 u"the anti-aliasing type is 0 (none) or 1 (smooth)", antiAliasing);
    refuseUnless(imageType >= 0 && imageType <= 10,
                 u"the image type is 0 to 10 (the colour-mode list)", imageType);
    refuseUnless(compression >= 0 && compression <= 9,
                 u"the compression is 0 to 9 (the compression list)", compression);
    refuseUnless(resolutionX >= 1, u"a resolution is at least 1 dpi", resolutionX);
    refuseUnless(resolutionY >= 1, u"a resolution is at least 1 dpi", resolutionY);
    refuseUnless(width >= 0, u"an image size is 0 (from the area) or more pixels", width);
    refuseUnless(height >= 0, u"an image size is 0 (from the area) or more pixels", height);
    bitmap::Options o;
    o.antiAliasing = antiAliasing;
    o.imageType = imageType;
    o.compression = compression;
    o.useColorProfile = useColorProfile;
    o.transparentBackground = transparentBG;
    o.maintainLayers = maintainLayers;
    o.resolutionX = resolutionX;
    o.resolutionY = resolutionY;
    o.sizeX = width;
    o.sizeY = height;
    std::optional<model::Box> area;
    if (exportArea) {
        model::Box box;
        // The same rule as ExportOptionsObject::read: the getter's failing status is passed on
        // with the last error text.
        auto read = [&](HRESULT status) {
            if (status < 0)
                fail(status, u"the export area cannot be read (" + lastErrorText() + u")");
        };
        read(exportArea->get_x(&box.x));
        read(exportArea->get_y(&box.y));
        read(exportArea->get_Width(&box.width));
        read(exportArea->get_Height(&box.height));
        // One combined check and one message, unlike put_ExportArea's two. A NaN fails the
        // finiteness test before the size test.
        if (!(std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.width) &&
              std::isfinite(box.height)) ||
            !(box.width > 0 && box.height > 0))
            fail(E_INVALIDARG, u"the export area needs a finite position and a positive size");
        area = box;
    }
    return makeExportFilter(state, doc, fileName, filter, range, o, area, paletteOptions);
}

} // namespace mosvik::host
