/*
 * Implements the conversion window. It builds its widgets in code, connects four of its buttons,
 * and turns each click into a bracketed run over the chosen pages using the functions of
 * ConvertRuns.h. The text-to-curves button runs on a worker thread; while it runs, SetBusy
 * disables the conversion buttons and closeEvent refuses to close. The worker's end comes back as
 * a queued call to TextRunFinished, which joins the thread and re-enables the buttons. The colour,
 * bitmap and one-key runs stay on the user-interface thread, and running_ is the flag every click
 * handler checks first.
 */
#include "ConvertTo.h"

#include "framework/Controls.h"
#include "framework/DebugUtils.h"
#include "framework/EventBracket.h"
#include "framework/HandlerGuard.h"
#include "framework/Utils.h"

#include "core/host/HostError.h"
#include "core/host/HostOps.h"
#include "platform/Dialogs.h"
#include "platform/ShellFolders.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QPointer>
#include <QWidget>

#include <chrono>

namespace mosvik {

using namespace com;

namespace {

// Shows a plain information box with one OK button, titled 提示 and owned by `owner`; each run ends
// with one of these boxes.
void information(QWidget* owner, const QString& text) {
    platform::messageBox(owner, text, QStringLiteral("提示"), platform::MsgIcon::Information,
                         platform::BtnOk);
}

} // namespace

// Builds the widgets at once, so every member pointer is set before FormCreate or any click
// handler runs.
TfConvertTo::TfConvertTo(QWidget* AOwner, IVGApplication* App) : TTBaseForm(AOwner, App) {
    setObjectName(QStringLiteral("fConvertTo"));
    setWindowTitle(QStringLiteral("转换"));
    SetClientSize(291, 197);
    BuildControls();
}

TfConvertTo::~TfConvertTo() {
    // This returns when no worker was started, or when TextRunFinished has already joined it.
    if (!worker_.joinable())
        return;
    // The run uses this window's bracket: let it end, answering the boxes
    // it asks this thread for meanwhile.
    while (!*workerDone_) {
        // processEvents handles queued events for at most about 10 ms; the 1 ms sleep keeps the
        // wait from spinning at full speed when nothing is queued.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // workerDone_ is set just before the worker posts its finishing call, so this join waits at
    // most for that post.
    worker_.join();
}

// Every widget sits at a fixed pixel position. The tab pages are created without a parent and are
// given one by addTab.
void TfConvertTo::BuildControls() {
    auto button = [](QWidget* parent, const char* name, const QString& text, int x, int y, int w) {
        auto* b = named(new QPushButton(text, parent), name);
        b->setGeometry(x, y, w, 25);
        return b;
    };
    pgc1 = named(new QTabWidget(this), "pgc1");
    pgc1->setGeometry(8, 8, 275, 116);

    auto* curves = named(new QWidget, "ts1");
    btn1 = button(curves, "btn1", QStringLiteral("文字转曲"), 16, 16, 100);
    btn2 = button(curves, "btn2", QStringLiteral("btn2"), 140, 16, 100);
    pgc1->addTab(curves, QStringLiteral("转曲"));

    auto* colours = named(new QWidget, "ts2");
    chk_CFillOutLine =
        named(new QCheckBox(QStringLiteral("填充轮廓"), colours), "chk_CFillOutLine");
    chk_CFillOutLine->setGeometry(16, 12, 100, 20);
    // Both colour boxes start checked. btn_ToCMYKClick does nothing while 填充轮廓 is cleared, and 位图
    // becomes TColourOptions::bitmaps.
    chk_CFillOutLine->setChecked(true);
    chk_CBMP = named(new QCheckBox(QStringLiteral("位图"), colours), "chk_CBMP");
    chk_CBMP->setGeometry(140, 12, 100, 20);
    chk_CBMP->setChecked(true);
    btn_ToCMYK = button(colours, "btn_ToCMYK", QStringLiteral("转换为CMYK"), 16, 44, 100);
    pgc1->addTab(colours, QStringLiteral("颜色模式"));

    auto* pictures = named(new QWidget, "ts3");
    btn_CompressPic = button(pictures, "btn_CompressPic", QStringLiteral("压缩图片"), 16, 16, 100);
    pgc1->addTab(pictures, QStringLiteral("图片"));

    rb1 = named(new QRadioButton(QStringLiteral("当前页面"), this), "rb1");
    rb1->setGeometry(16, 132, 100, 20);
    // Current page is the default choice; the one-key save switches it to all pages.
    rb1->setChecked(true);
    rb2 = named(new QRadioButton(QStringLiteral("所有页面"), this), "rb2");
    rb2->setGeometry(148, 132, 100, 20);
    btn_OneKey = button(this, "btn_OneKey", QStringLiteral("一键存桌面"), 8, 162, 275);

    connect(btn1, &QPushButton::clicked, this, guarded(this, &TfConvertTo::btn1Click));
    connect(btn_ToCMYK, &QPushButton::clicked, this, guarded(this, &TfConvertTo::btn_ToCMYKClick));
    connect(btn_CompressPic, &QPushButton::clicked, this,
            guarded(this, &TfConvertTo::btn_CompressPicClick));
    connect(btn_OneKey, &QPushButton::clicked, this, guarded(this, &TfConvertTo::btn_OneKeyClick));
}

// The window opens on the first tab, 转曲.
void TfConvertTo::FormCreate() {
    pgc1->setCurrentIndex(0);
}

// When rb1 is checked, only the active page is used; any other state means every page.
convert::TPageChoice TfConvertTo::ChosenPages() const {
    return rb1->isChecked() ? convert::TPageChoice::Current : convert::TPageChoice::All;
}

// Each click handler calls this first and returns when it yields false.
bool TfConvertTo::DocumentOpen() {
    return CheckPrecondition(true, false);
}

void TfConvertTo::ConvertTextRun() {
    const convert::TPageChoice pages = ChosenPages();
    cmdName = QStringLiteral("批量转曲");
    TEventBracket bracket(*this, true, true);
    convert::ForEachChosenPage(FApp.get(), pages,
                               [](IVGShapes* shapes) { convert::ConvertTextIn(shapes); });
    // end() closes the step before the box is shown, so the box is not part of the run. When a
    // page throws, this line is skipped, and the bracket is left to close what the run opened.
    bracket.end();
    information(this, QStringLiteral("所有文字已转曲！"));
}

void TfConvertTo::ConvertColoursRun() {
    convert::TColourOptions options;
    options.bitmaps = chk_CBMP->isChecked();
    cmdName = QStringLiteral("转换填充轮廓为CMYK");
    TEventBracket bracket(*this, true, true);
    // options is captured by reference. This is valid because ForEachChosenPage finishes before
    // the function returns.
    convert::ForEachChosenPage(FApp.get(), ChosenPages(), [&](IVGShapes* shapes) {
        convert::ConvertColoursIn(shapes, options);
    });
    bracket.end();
    information(this, QStringLiteral("所有填充轮廓已转换为CMYK！"));
}

void TfConvertTo::CompressBitmapsRun() {
    cmdName = QStringLiteral("批量压缩图片");
    TEventBracket bracket(*this, true, true);
    // The application pointer is captured by value for each page's call, because CompressBitmapsIn
    // needs it to edit PowerClip contents.
    IVGApplication* app = FApp.get();
    convert::ForEachChosenPage(
        app, ChosenPages(), [app](IVGShapes* shapes) { convert::CompressBitmapsIn(app, shapes); });
    bracket.end();
    information(this, QStringLiteral("所有图片已压缩！"));
}

void TfConvertTo::btn1Click() {
    if (running_ || !DocumentOpen())
        return;
    // The page choice is read here: the worker never touches a widget.
    const convert::TPageChoice pages = ChosenPages();
    SetBusy(true);
    // Each run gets a fresh flag. The worker holds its own share, so it can still set the flag
    // after the window is gone.
    workerDone_ = std::make_shared<std::atomic<bool>>(false);
    QPointer<TfConvertTo> self(this);
    // The worker captures this for the bracket and the host calls, and self so the finishing call
    // can tell whether the window still exists.
    worker_ = std::thread([this, self, pages, done = workerDone_] {
        try {
            cmdName = QStringLiteral("批量转曲");
            TEventBracket bracket(*this, true, true);
            convert::ForEachChosenPage(FApp.get(), pages,
                                       [](IVGShapes* shapes) { convert::ConvertTextIn(shapes); });
            bracket.end();
            information(this, QStringLiteral("所有文字已转曲！"));
        } catch (...) {
            DebugUtils::ShowMessage(exceptionMessage(std::current_exception()));
        }
        *done = true;
        // The finishing call is queued on the application object, not on this window, and self
        // decides whether it still reaches TextRunFinished.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self)
                    self->TextRunFinished();
            },
            Qt::QueuedConnection);
    });
}

// This runs on the user-interface thread after the worker has set its flag and posted this call,
// so the join returns quickly.
void TfConvertTo::TextRunFinished() {
    if (worker_.joinable())
        worker_.join();
    SetBusy(false);
}

// Only the four connected buttons change. The page choice, the check boxes and btn2 stay enabled.
// The state is also mirrored in the dynamic property mosvikBusy.
void TfConvertTo::SetBusy(bool busy) {
    running_ = busy;
    for (QPushButton* b : {btn1, btn_ToCMYK, btn_CompressPic, btn_OneKey})
        b->setEnabled(!busy);
    setProperty("mosvikBusy", busy);
}

void TfConvertTo::closeEvent(QCloseEvent* event) {
    // A close during the text run is ignored, not postponed; the user has to close again after the
    // run ends.
    if (running_) {
        event->ignore();
        return;
    }
    TTBaseForm::closeEvent(event);
}

void TfConvertTo::btn_ToCMYKClick() {
    if (running_ || !DocumentOpen())
        return;
    // While 填充轮廓 is cleared, the click does nothing at all, whatever 位图 says.
    if (chk_CFillOutLine->isChecked())
        ConvertColoursRun();
}

void TfConvertTo::btn_CompressPicClick() {
    if (running_ || !DocumentOpen())
        return;
    CompressBitmapsRun();
}

QString TfConvertTo::DesktopFileName(const QString& answer) {
    QString name = answer;
    // The file goes on the desktop and nowhere else.
    for (QChar& c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    // Example: "a/b" becomes "a_b.cdr". "Plan.CDR" stays as it is, because the extension test is
    // done on a lowered copy.
    if (!QLocale().toLower(name).endsWith(QStringLiteral(".cdr")))
        name += QStringLiteral(".cdr");
    return name;
}

// Converts text and colours on every page as two undo steps, then saves the document under the
// user's name on the desktop.
void TfConvertTo::btn_OneKeyClick() {
    if (running_ || !DocumentOpen())
        return;
    auto doc = host_ops::activeDocument(FApp.get());
    const QString preset = QString::fromStdU16String(host_ops::documentName(doc.get()));
    // When the box yields no value, the document's own name is used.
    const QString answer =
        platform::inputBox(QStringLiteral("请输入"), QStringLiteral("请输入文件名："), preset, this)
            .value_or(preset);
    const QString fileName = DesktopFileName(answer);
    // All pages are chosen before the runs read ChosenPages, and the choice stays on all pages
    // afterwards.
    rb2->setChecked(true);
    ConvertTextRun();
    // Colours are converted whatever "填充轮廓" says: the copy goes to print.
    ConvertColoursRun();

    const QString desktop = GetSpecialFolderPath(platform::CsidlDesktop);
    // A missing desktop path throws after both conversions have finished; they remain in the
    // document as two undo steps.
    if (desktop.isEmpty())
        throw HostError(E_FAIL, u"找不到桌面文件夹");
    const QString path = QDir(desktop).filePath(fileName);
    ComPtr<IVGStructSaveAsOptions> options;
    check(FApp, FApp->CreateStructSaveAsOptions(options.put()));
    // 14 is the lowest file version the save options accept (14 to 18).
    check(options, options->put_Version(14));
    doc = host_ops::activeDocument(FApp.get());
    // After SaveAs the document belongs to the desktop file, so later saves in the host go to that
    // copy.
    check(doc, doc->SaveAs(QDir::toNativeSeparators(path).toStdU16String().c_str(), options.get()));
    information(this, QStringLiteral("文件已存至桌面！"));
}

} // namespace mosvik
