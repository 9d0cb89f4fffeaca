// Bitmap export refusing what it cannot do: options out of range, files
// that cannot be written, injected host failures, and the events around an
// export.
#include "BitmapExportFixture.h"

namespace mosvik::host::test {
namespace {

using namespace com;
using model::Box;

// ---- Options -----------------------------------------------------------------

TEST_F(BitmapExportTest, OptionsStartAtTheirDefaultsAndRefuseBadValues) {
    // The options object is fetched before any setter runs, so each getter below reports the value
    // a new object starts with.
    ComPtr<IVGStructExportOptions> o;
    check(host(), host()->CreateStructExportOptions(o.put()));
    // The get and flag helpers read one integer or boolean property through a member-function
    // pointer. Each starts its variable at a value no getter is expected to return, so a getter
    // that succeeds without writing fails the comparison.
    auto get = [&](HRESULT (IVGStructExportOptions::*getter)(int32_t*)) {
        int32_t v = -99;
        check(o, (o.get()->*getter)(&v));
        return v;
    };
    auto flag = [&](HRESULT (IVGStructExportOptions::*getter)(VARIANT_BOOL*)) {
        VARIANT_BOOL v = 7;
        check(o, (o.get()->*getter)(&v));
        return v;
    };
    using O = IVGStructExportOptions;
    EXPECT_EQ(get(&O::get_AntiAliasingType), 0);
    EXPECT_EQ(get(&O::get_ImageType), 4);
    EXPECT_EQ(get(&O::get_Compression), 0);
    EXPECT_EQ(get(&O::get_ResolutionX), 72);
    EXPECT_EQ(get(&O::get_ResolutionY), 72);
    EXPECT_EQ(get(&O::get_SizeX), 0);
    EXPECT_EQ(get(&O::get_SizeY), 0);
    // All four boolean properties start false.
    for (auto getter : {&O::get_UseColorProfile, &O::get_TransparentBG,
                        &O::get_AlwaysOverprintBlack, &O::get_MaintainLayers})
        EXPECT_EQ(flag(getter), VARIANT_FALSE);
    // With no area set, get_ExportArea still succeeds but hands back a null rectangle.
    ComPtr<IVGRect> none;
    check(o, o->get_ExportArea(none.put()));
    EXPECT_FALSE(none);

    // Each Setting pairs a setter with its getter. It gives a value the setter must accept, one it
    // must refuse, and a piece of the refusal message.
    struct Setting {
        HRESULT (O::*put)(int32_t);
        HRESULT (O::*get)(int32_t*);
        int32_t good;
        int32_t bad;
        const char* text;
    };
    const Setting settings[] = {
        {&O::put_AntiAliasingType, &O::get_AntiAliasingType, 1, 2,
         "IVGStructExportOptions.put_AntiAliasingType: the anti-aliasing type is 0 (none) or 1 "
         "(smooth), not 2"},
        {&O::put_ImageType, &O::get_ImageType, 10, 11,
         "IVGStructExportOptions.put_ImageType: the image type is 0 to 10 (the colour-mode "
         "list), not 11"},
        {&O::put_ImageType, &O::get_ImageType, 0, -1, "not -1"},
        {&O::put_Compression, &O::get_Compression, 9, 10, "the compression is 0 to 9"},
        {&O::put_ResolutionX, &O::get_ResolutionX, 1, 0, "a resolution is at least 1 dpi, not 0"},
        {&O::put_ResolutionY, &O::get_ResolutionY, 9600, -300, "not -300"},
        {&O::put_SizeX, &O::get_SizeX, 0, -1, "an image size is 0 (from the area) or more"},
        {&O::put_SizeY, &O::get_SizeY, 70000, -5, "not -5"},
    };
    // For each row the good value is stored first. The bad value is then refused twice: once by
    // comparing the status to E_INVALIDARG, once through check, whose error text must hold s.text.
    // The final read proves a refusal leaves the stored value alone; for example, ResolutionX
    // still reads 1 after 0 is refused.
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.text);
        check(o, (o.get()->*s.put)(s.good));
        EXPECT_EQ((o.get()->*s.put)(s.bad), E_INVALIDARG);
        EXPECT_THAT(hostErrorOf([&] { check(o, (o.get()->*s.put)(s.bad)); }),
                    ::testing::HasSubstr(s.text));
        EXPECT_EQ(get(s.get), s.good);
    }
    // Each flag, once set true, reads back true, so the defaults above are not fixed.
    for (auto [put, getter] :
         {std::pair{&O::put_UseColorProfile, &O::get_UseColorProfile},
          std::pair{&O::put_TransparentBG, &O::get_TransparentBG},
          std::pair{&O::put_AlwaysOverprintBlack, &O::get_AlwaysOverprintBlack},
          std::pair{&O::put_MaintainLayers, &O::get_MaintainLayers}}) {
        check(o, (o.get()->*put)(VARIANT_TRUE));
        EXPECT_EQ(flag(getter), VARIANT_TRUE);
    }

    // The area is a copy: changing the rectangle afterwards changes nothing.
    ComPtr<IVGRect> rect;
    // The rectangle is created with x 1, y 2, width 3 and height 4, and the area is stored from
    // it.
    check(host(), host()->CreateRect(1, 2, 3, 4, rect.put()));
    check(o, o->put_ExportArea(rect.get()));
    // Moving the original to x 100 after storing must not reach the stored area, which still reads
    // x 1 and height 4.
    check(rect, rect->put_x(100));
    ComPtr<IVGRect> copy;
    check(o, o->get_ExportArea(copy.put()));
    double x = 0, h = 0;
    check(copy, copy->get_x(&x));
    check(copy, copy->get_Height(&h));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(h, 4);
    // A zero width makes the same rectangle unacceptable. The setter returns E_INVALIDARG, and its
    // message asks for a positive width and height.
    check(rect, rect->put_Width(0));
    EXPECT_EQ(o->put_ExportArea(rect.get()), E_INVALIDARG);
    EXPECT_THAT(hostErrorOf([&] { check(o, o->put_ExportArea(rect.get())); }),
                ::testing::HasSubstr("positive width and height"));
    // Passing null clears the area, so it reads back null as it did at the start.
    check(o, o->put_ExportArea(nullptr));
    check(o, o->get_ExportArea(copy.put()));
    EXPECT_FALSE(copy);
}

// ---- Files and failures ------------------------------------------------------

TEST_F(BitmapExportTest, AnExistingFileIsReplaced) {
    // The old file is 100000 bytes of 'x' and no image at all. After the export it reads as a JPG
    // and is still the only entry, so it was replaced in place and nothing was left beside it.
    QFile old(path("same.jpg"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(100000, 'x'));
    old.close();
    Request r;
    r.filter = bitmap::FilterJpeg;
    exportTo(path("same.jpg"), r);
    EXPECT_EQ(readImageFacts(path("same.jpg")).format, "JPG");
    EXPECT_EQ(entries(), QStringList{"same.jpg"});
}

// Two obstacles are set up before the cases run. "taken" is a regular file that one case uses as a
// folder, and "a folder.png" is a folder that another case names as the output file. entries()
// lists files only, so "taken" is the one entry every case must leave behind.
TEST_F(BitmapExportTest, FailuresLeaveNoFileAndSayWhy) {
    QFile(path("taken")).open(QIODevice::WriteOnly);
    QDir(folder.path()).mkdir("a folder.png");
    // Each Case edits the default Request or the output name. It then gives the expected status
    // and a piece of the expected error text; S_OK marks the one case that must succeed with no
    // error.
    struct Case {
        const char* what;
        std::function<void(Request&, QString&)> setUp;
        HRESULT status;
        const char* text;
    };
    const Case cases[] = {
        {"unknown filter", [](Request& r, QString&) { r.filter = 775; }, E_INVALIDARG,
         "IVGDocument.ExportEx: unknown export filter 775"},
        {"unknown range", [](Request& r, QString&) { r.range = 3; }, E_INVALIDARG,
         "unknown export range 3"},
        {"nothing selected", [](Request& r, QString&) { r.range = 2; }, E_FAIL,
         "nothing is selected"},
        {"no folder", [&](Request&, QString& f) { f = path("missing/out.png"); }, E_FAIL,
         "IVGExportFilter.Finish: cannot write \""},
        {"a file for a folder", [&](Request&, QString& f) { f = path("taken/out.png"); }, E_FAIL,
         "does not exist"},
        {"a folder of that name", [&](Request&, QString& f) { f = path("a folder.png"); }, E_FAIL,
         "a folder has that name"},
        {"a folder nobody writes", [](Request&, QString& f) { f = "/proc/mosvik-export.png"; },
         E_FAIL, "cannot write \"/proc/mosvik-export.png\": "},
        {"too large for JPG",
         [](Request& r, QString&) {
             // Only the width is forced. The height stays 0, so it comes from the content box: 40
             // mm at 254 dpi is 400 pixels, which gives "70000 x 400" in the message.
             r.filter = bitmap::FilterJpeg;
             r.sizeX = 70000;
         },
         E_FAIL, "an image of 70000 x 400 pixels is too large: a JPG file holds at most 65500"},
        {"too large for PSD",
         [](Request& r, QString&) {
             // The PSD limit is probed on the height alone, one pixel above the 30000 the message
             // names.
             r.filter = bitmap::FilterPsd;
             r.sizeY = 30001;
         },
         E_FAIL, "PSD file holds at most 30000 pixels a side"},
        {"an area on nothing",
         [](Request& r, QString&) {
             // The area at (150, 150), 10 by 10 mm, lies outside the content box (10, 10)-(90, 50)
             // and covers no shape. Because an area is given, the export still succeeds, unlike
             // the empty page checked further down.
             r.area = Box{150, 150, 10, 10};
             r.filter = bitmap::FilterGif;
         },
         S_OK, ""},
    };
    // Every case starts from a default Request and the name out.png, and setUp may change either.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Request r;
        QString file = path("out.png");
        c.setUp(r, file);
        // hostErrorOf returns the failure text, which is empty when the export went through.
        const std::string error = hostErrorOf([&] { exportTo(file, r); });
        if (c.status == S_OK) {
            EXPECT_EQ(error, "");
            // The successful file is removed, so the folder check below still sees only "taken".
            QFile::remove(file);
        } else {
            EXPECT_THAT(error, ::testing::HasSubstr(c.text));
        }
        // The output name must not be left as a regular file. In the folder case the name still
        // exists as a folder, hence the isFile test.
        EXPECT_FALSE(QFile::exists(file) && QFileInfo(file).isFile());
        // Only "taken" remains, so a failed export leaves neither a partial file nor a temporary
        // one.
        EXPECT_EQ(entries(), QStringList{"taken"});
    }

    // Argument checks of ExportEx itself.
    auto d = activeDocument();
    // The calls below go straight to ExportEx with valid options from a default Request, so only
    // the argument being varied is at fault.
    auto o = options(Request{});
    ComPtr<IVGExportFilter> handle;
    const std::u16string name = path("out.png").toStdU16String();
    // Null options, a document object as the fifth argument where every other call passes null,
    // and an empty file name each give E_INVALIDARG. A null out pointer gives E_POINTER. handle
    // stays null through all four calls.
    EXPECT_EQ(d->ExportEx(name.c_str(), 802, 1, nullptr, nullptr, handle.put()), E_INVALIDARG);
    EXPECT_EQ(d->ExportEx(name.c_str(), 802, 1, o.get(), d.get(), handle.put()), E_INVALIDARG);
    EXPECT_EQ(d->ExportEx(u"", 802, 1, o.get(), nullptr, handle.put()), E_INVALIDARG);
    EXPECT_EQ(d->ExportEx(name.c_str(), 802, 1, o.get(), nullptr, nullptr), E_POINTER);
    EXPECT_FALSE(handle);

    // An empty page has nothing to export unless an area is given.
    app.edit(doc, u"clear", [](model::Drawing& dr) {
        // Every layer of the first page is emptied, the hidden one included.
        for (auto& layer : dr.pages[0].layers)
            layer.shapes.clear();
    });
    // With no shapes and no area, the export fails with the stated reason and writes nothing.
    EXPECT_THAT(hostErrorOf([&] { exportTo(path("out.png"), Request{}); }),
                ::testing::HasSubstr("nothing to export: the page holds no shapes"));
    EXPECT_EQ(entries(), QStringList{"taken"});
}

// Each named host call is made to fail on its next use. The export must carry the injected message
// and leave the folder empty, whether the failure comes at creating options, at ExportEx or at the
// final Finish.
TEST_F(BitmapExportTest, InjectedFaultsAndRepeatedFinishWriteNothing) {
    for (const char* op : {"IVGDocument.ExportEx", "IVGExportFilter.Finish",
                           "IVGApplication.CreateStructExportOptions"}) {
        SCOPED_TRACE(op);
        app.faults().failOnce(op);
        EXPECT_THAT(hostErrorOf([&] { exportTo(path("out.png"), Request{}); }),
                    ::testing::HasSubstr(std::string("injected failure of ") + op));
        EXPECT_TRUE(entries().isEmpty());
    }
    // Clearing the faults lets the remaining calls run normally.
    app.faults().clear();

    auto d = activeDocument();
    auto o = options(Request{});
    ComPtr<IVGExportFilter> handle;
    const std::u16string name = path("once.png").toStdU16String();
    // A handle finishes only once. The first Finish writes the file, which is removed here. The
    // second Finish fails with "has been finished" and does not write the file again.
    check(d, d->ExportEx(name.c_str(), 802, 1, o.get(), nullptr, handle.put()));
    check(handle, handle->Finish());
    QFile::remove(path("once.png"));
    EXPECT_THAT(hostErrorOf([&] { check(handle, handle->Finish()); }),
                ::testing::HasSubstr("IVGExportFilter.Finish: this export has been finished"));
    EXPECT_TRUE(entries().isEmpty());

    // A handle released unfinished writes nothing; one whose document
    // closed fails.
    check(d, d->ExportEx(name.c_str(), 802, 1, o.get(), nullptr, handle.put()));
    handle.reset();
    check(d, d->ExportEx(name.c_str(), 802, 1, o.get(), nullptr, handle.put()));
    // Closing the document while a handle is still unfinished makes that handle's Finish return
    // E_FAIL.
    ASSERT_TRUE(app.closeDocument(doc));
    EXPECT_EQ(handle->Finish(), E_FAIL);
    EXPECT_TRUE(entries().isEmpty());
}

// A write that fails half-way (the file size limit stands in for a full
// disk) leaves the old file as it was and no temporary file.
TEST_F(BitmapExportTest, AWriteThatFailsHalfWayKeepsTheOldFile) {
    QFile old(path("kept.bmp"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();

    // The current file-size limit and the SIGXFSZ handler are saved so both can be restored.
    // Ignoring SIGXFSZ means a write past the limit fails with an error instead of the signal
    // ending the test process.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit drops, to 65536 bytes. The hard limit is untouched, so setrlimit can
    // raise the soft limit back afterwards.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Request r;
    r.filter = bitmap::FilterBmp; // 800 x 400 x 3 bytes, far above the limit
    const std::string error = hostErrorOf([&] { exportTo(path("kept.bmp"), r); });
    // Both are restored right after the export, before the checks below, because a failing ASSERT
    // would return with the limit still in force.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);

    EXPECT_THAT(error,
                ::testing::HasSubstr("cannot write \"" + path("kept.bmp").toStdString() + "\": "));
    // The old file reads back unchanged and is the only entry, so the failed write left no
    // temporary file either.
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old contents");
    EXPECT_EQ(entries(), QStringList{"kept.bmp"});
}

// ---- Events ------------------------------------------------------------------

TEST_F(BitmapExportTest, ExportsRaiseBeforeAndAfterExport) {
    RecordingSink sink;
    const int32_t cookie = host_ops::adviseEvents(host(), &sink);
    Request r;
    r.filter = bitmap::FilterGif;
    // One GIF export succeeds; the next, a PNG into a missing folder, fails.
    exportTo(path("seen.gif"), r);
    r.filter = bitmap::FilterPng;
    hostErrorOf([&] { exportTo(path("missing/x.png"), r); });
    host_ops::unadviseEvents(host(), cookie);

    const auto events = sink.events();
    // The successful export raises a before and an after event. The failed one raises only the
    // before event.
    ASSERT_EQ(sink.dispIds(), (std::vector<int32_t>{EvDocumentBeforeExport, EvDocumentAfterExport,
                                                    EvDocumentBeforeExport}));
    // Each event's texts hold the file name, and the after event carries the same name as the
    // before event.
    EXPECT_EQ(events[0].texts, std::vector<std::u16string>{path("seen.gif").toStdU16String()});
    EXPECT_EQ(events[1].texts, events[0].texts);
    // (Doc, FileName, Filter, SaveBitmap), delivered last-first.
    EXPECT_EQ(events[0].tagsLastFirst,
              (std::vector<uint16_t>{VT_BOOL, VT_I4, VT_BSTR, VT_DISPATCH}));
}

} // namespace
} // namespace mosvik::host::test
