/*
 * Builds the printer's marks window and runs one drawing of marks per click of its apply button.
 * The click checks, on the user-interface thread, that shapes are selected and that the marks
 * would stay within host coordinates. It then hands a copy of the options to a thread of the
 * shared pool, which draws inside this window's event bracket. The run reports its end twice:
 * through a shared atomic flag that the destructor polls, and through a queued call that clears
 * the busy state and closes the window after a success. While running_ is set, another click does
 * nothing and closing is refused.
 */
#include "CropMark.h"

#include "RegistrationPreview.h"

#include "framework/Controls.h"
#include "framework/EventBracket.h"
#include "framework/HandlerGuard.h"

#include "core/host/HostError.h"
#include "core/host/HostOps.h"
#include "platform/Dialogs.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QPointer>
#include <QThreadPool>

#include <chrono>
#include <climits>
#include <thread>

namespace mosvik {

using namespace com;

namespace {

// Coordinates the host accepts, in millimetres.
constexpr double HostReach = 1e6;

// An error box with only an OK button, shown over owner.
void refuse(QWidget* owner, const QString& text) {
    platform::messageBox(owner, text, QStringLiteral("错误"), platform::MsgIcon::Error,
                         platform::BtnOk);
}

} // namespace

TfCropMark::TfCropMark(QWidget* AOwner, IVGApplication* App) : TTBaseForm(AOwner, App) {
    setObjectName(QStringLiteral("fCropMark"));
    setWindowTitle(QStringLiteral("裁切标记"));
    SetClientSize(356, 226);
    BuildControls();
}

// workerDone_ is null until the first run, so a window that never ran is destroyed at once.
TfCropMark::~TfCropMark() {
    if (!workerDone_)
        return;
    // The run uses this window's bracket: let it end, answering the boxes
    // it asks this thread for meanwhile.
    while (!*workerDone_) {
        // Processes events for at most 10 ms per pass and sleeps 1 ms between passes, so the wait
        // does not spin hot and does not block the calls the run is waiting on.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void TfCropMark::BuildControls() {
    auto spin = [](QWidget* parent, const char* name, int value, int x, int y) {
        auto* s = named(new QSpinBox(parent), name);
        // Whole millimetres, with no limit either way.
        s->setRange(INT_MIN, INT_MAX);
        s->setValue(value);
        s->setGeometry(x, y, 60, 21);
        return s;
    };
    auto check = [](QWidget* parent, const char* name, const QString& text, int x, int y, int w) {
        auto* c = named(new QCheckBox(text, parent), name);
        c->setGeometry(x, y, w, 20);
        return c;
    };
    auto label = [](QWidget* parent, const QString& text, int x, int y) {
        auto* l = new QLabel(text, parent);
        l->move(x, y + 3);
        return l;
    };

    pgc1 = named(new QTabWidget(this), "pgc1");
    pgc1->setGeometry(8, 8, 340, 176);

    auto* crop = named(new QWidget, "tsCrop");
    auto* marks = named(new QGroupBox(QStringLiteral("裁切标记"), crop), "grpMarks");
    marks->setGeometry(8, 6, 152, 80);
    label(marks, QStringLiteral("长度"), 10, 22);
    // Defaults are a length of 2 mm, an offset of -1 mm and a bleed of 3 mm; the offset can be
    // negative because the range has no limit.
    nudLen = spin(marks, "nudLen", 2, 42, 22);
    label(marks, QStringLiteral("毫米"), 108, 22);
    label(marks, QStringLiteral("偏移"), 10, 50);
    nudOffset = spin(marks, "nudOffset", -1, 42, 50);
    label(marks, QStringLiteral("毫米"), 108, 50);
    auto* bleed = named(new QGroupBox(QStringLiteral("出血线"), crop), "grpBleed");
    bleed->setGeometry(170, 6, 156, 80);
    chk_Chu = check(bleed, "chk_Chu", QStringLiteral("包括出血标记"), 10, 20, 136);
    label(bleed, QStringLiteral("出血"), 10, 50);
    nudCu = spin(bleed, "nudCu", 3, 42, 50);
    label(bleed, QStringLiteral("毫米"), 108, 50);
    label(crop, QStringLiteral("中线"), 16, 96);
    chkZxSP = check(crop, "chkZxSP", QStringLiteral("水平"), 60, 96, 80);
    chkZxCZ = check(crop, "chkZxCZ", QStringLiteral("垂直"), 150, 96, 80);
    label(crop, QStringLiteral("夹刀"), 16, 122);
    chkJdSP = check(crop, "chkJdSP", QStringLiteral("水平"), 60, 122, 80);
    chkJdCZ = check(crop, "chkJdCZ", QStringLiteral("垂直"), 150, 122, 80);
    pgc1->addTab(crop, QStringLiteral("裁切标记"));

    auto* registration = named(new QWidget, "tsRegistration");
    auto* bars = named(new QGroupBox(QStringLiteral("刻度条"), registration), "grpBars");
    bars->setGeometry(8, 6, 120, 72);
    chkDensitometer = check(bars, "chkDensitometer", QStringLiteral("灰度梯尺"), 10, 20, 100);
    chkCalibrationBar = check(bars, "chkCalibrationBar", QStringLiteral("彩色色票"), 10, 44, 100);
    chkUseOutline =
        check(registration, "chkUseOutline", QStringLiteral("计算轮廓线宽"), 16, 90, 112);
    auto* reg = named(new QGroupBox(QStringLiteral("套准标记"), registration), "grpRegistration");
    reg->setGeometry(136, 6, 190, 138);
    chkDrawMarks = check(reg, "chkDrawMarks", QStringLiteral("添加套准标记"), 10, 20, 120);
    label(reg, QStringLiteral("类型"), 10, 50);
    cbbRegType = named(new QComboBox(reg), "cbbRegType");
    // The five designs, in order. TakeOptions sends index + 1, so the run receives types 1 to 5.
    cbbRegType->addItems({QStringLiteral("类型1"), QStringLiteral("类型2"), QStringLiteral("类型3"),
                          QStringLiteral("类型4"), QStringLiteral("类型5")});
    cbbRegType->setGeometry(42, 50, 70, 22);
    img1 = named(new QLabel(reg), "img1");
    img1->setGeometry(120, 44, 60, 60);
    img1->setAlignment(Qt::AlignCenter);
    label(reg, QStringLiteral("位置"), 10, 106);
    cbbRegPlacement = named(new QComboBox(reg), "cbbRegPlacement");
    cbbRegPlacement->addItems({QStringLiteral("居中"), QStringLiteral("四角")});
    cbbRegPlacement->setGeometry(42, 106, 70, 22);
    pgc1->addTab(registration, QStringLiteral("注册标记"));

    btn_OK = named(new QPushButton(QStringLiteral("应用"), this), "btn_OK");
    btn_OK->setGeometry(188, 192, 75, 25);
    btnClose = named(new QPushButton(QStringLiteral("关闭"), this), "btnClose");
    btnClose->setGeometry(271, 192, 75, 25);

    // The previews come in the same order as cbbRegType's items, so a combo index picks its
    // picture from il1.
    for (const QImage& picture : marks::RegistrationPreviews())
        il1 << QPixmap::fromImage(picture);

    connect(btn_OK, &QPushButton::clicked, this, guarded(this, &TfCropMark::btn_OKClick));
    connect(btnClose, &QPushButton::clicked, this, guarded(this, &TfCropMark::btnCloseClick));
    connect(cbbRegType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            guarded(this, &TfCropMark::cbbRegTypeChange));
}

// When the precondition fails, the command name and settings section stay unset. The final call
// shows the preview of the type selected at start.
void TfCropMark::FormCreate() {
    if (!CheckPrecondition(true, true))
        return;
    cmdName = QStringLiteral("制作裁切标记");
    settingsSection = QStringLiteral("裁切标记");
    cbbRegTypeChange();
}

// The label is cleared first, so an index with no preview, such as -1 on an empty list, leaves it
// blank instead of showing the previous picture.
void TfCropMark::cbbRegTypeChange() {
    img1->clear();
    const int index = cbbRegType->currentIndex();
    if (index >= 0 && index < il1.size())
        img1->setPixmap(il1[index]);
    img1->update();
}

void TfCropMark::btnCloseClick() {
    close();
}

marks::TMarkOptions TfCropMark::TakeOptions() const {
    marks::TMarkOptions o;
    o.lengths.L = nudLen->value();
    o.lengths.O = nudOffset->value();
    o.lengths.B = nudCu->value();
    o.bleed = chk_Chu->isChecked();
    o.centreHorizontal = chkZxSP->isChecked();
    o.centreVertical = chkZxCZ->isChecked();
    o.gripperHorizontal = chkJdSP->isChecked();
    o.gripperVertical = chkJdCZ->isChecked();
    o.grayRamp = chkDensitometer->isChecked();
    o.colourBar = chkCalibrationBar->isChecked();
    o.useOutline = chkUseOutline->isChecked();
    o.registration = chkDrawMarks->isChecked();
    // registrationType counts from 1 (the first item is 1); placement counts from 0 (the first
    // item is 0, the second 1).
    o.registrationType = cbbRegType->currentIndex() + 1;
    o.registrationPlacement = cbbRegPlacement->currentIndex();
    return o;
}

void TfCropMark::btn_OKClick() {
    // The running_ test stops a second run from starting while one is still drawing.
    if (running_ || !CheckPrecondition(true, false))
        return;
    auto doc = host_ops::activeDocument(FApp.get());
    ComPtr<IVGShapes> selectable;
    check(doc, doc->get_SelectableShapes(selectable.put()));
    int32_t shapes = 0;
    // A null selectable collection counts as no shapes.
    if (selectable)
        check(selectable, selectable->get_Count(&shapes));
    // Shapes that exist but are not selected would put the marks around
    // nothing, at the page's origin.
    if (shapes == 0 || host_ops::selectedShapeCount(doc.get()) == 0) {
        refuse(this, QStringLiteral("请选中至少一个对象"));
        return;
    }
    const marks::TMarkOptions options = TakeOptions();
    // Coordinates beyond the host's reach would fail half-way through the
    // run: refuse them before anything is drawn.
    ComPtr<IVGShape> selection;
    check(doc, doc->get_Selection(selection.put()));
    marks::TFrame frame;
    // The unit is set to millimetres before the bounding box is read, so frame uses the same unit
    // as HostReach.
    host_ops::setUnit(doc.get(), UnitMillimetres);
    check(selection, selection->GetBoundingBox(&frame.X, &frame.Y, &frame.W, &frame.H,
                                               options.useOutline ? VARIANT_TRUE : VARIANT_FALSE));
    // Written as not-less-than so that a NaN reach, for which every comparison is false, is
    // refused as well.
    if (!(marks::FarthestReach(frame, options.lengths) < HostReach)) {
        refuse(this, QStringLiteral("长度、偏移或出血太大，标记会超出页面的坐标范围。"));
        return;
    }

    running_ = true;
    btn_OK->setEnabled(false);
    setProperty("mosvikBusy", true);
    // A fresh flag for each run, shared with the worker, so it stays valid for whichever of the
    // two lets go of it last.
    workerDone_ = std::make_shared<std::atomic<bool>>(false);
    QPointer<TfCropMark> self(this);
    // A thread of the shared pool rather than a new one: its font caches
    // stay warm from one run to the next, and the letters of the colour bar
    // are measured at once.
    QThreadPool::globalInstance()->start([this, self, options, done = workerDone_] {
        bool succeeded = false;
        try {
            DrawMarks(options);
            succeeded = true;
        } catch (...) {
            refuse(this, exceptionMessage(std::current_exception()));
        }
        *done = true;
        // done is set before this call is posted, so the destructor may finish and delete the
        // window before the call runs; the QPointer check then skips RunFinished. Posting to the
        // application object runs it on the user-interface thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, succeeded] {
                if (self)
                    self->RunFinished(succeeded);
            },
            Qt::QueuedConnection);
    });
}

// The bracket opens before the run and ends after it, so every host call of the run falls inside
// it and the marks form one undo step.
void TfCropMark::DrawMarks(const marks::TMarkOptions& options) {
    TEventBracket bracket(*this, true, true);
    marks::TMarkRun run(FApp.get(), options);
    run.DrawMarks();
    bracket.end();
}

// Only a successful run closes the window; after a failure it stays open with its options for
// another try.
void TfCropMark::RunFinished(bool succeeded) {
    running_ = false;
    btn_OK->setEnabled(true);
    setProperty("mosvikBusy", false);
    if (succeeded)
        close();
}

// Closing is refused while running_, so the window stays open until RunFinished; the destructor's
// wait covers destruction that does not go through close.
void TfCropMark::closeEvent(QCloseEvent* event) {
    if (running_) {
        event->ignore();
        return;
    }
    TTBaseForm::closeEvent(event);
}

} // namespace mosvik
