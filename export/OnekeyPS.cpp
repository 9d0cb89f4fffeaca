/*
 * Runs the one-key hand-off of a selected bitmap to an outside image editor. btn1Click checks the
 * selection, saves the bitmap's matrix into d11 to ty, clears it, exports the bitmap as PSD to a
 * fresh temporary file, starts the editor and waits on a box. On a confirmed save, ReimportEdited
 * imports the file, puts the saved matrix on it and deletes the old range held in BitmapA. savei
 * is opened once at creation and read for the editor path on each click; the matrix fields and
 * BitmapA serve one click only.
 */
#include "OnekeyPS.h"

#include "HandOff.h"

#include "framework/DebugUtils.h"
#include "framework/EventBracket.h"
#include "framework/HandlerGuard.h"
#include "framework/ToolkitApplication.h"
#include "framework/Utils.h"

#include "core/host/HostError.h"
#include "core/host/HostOps.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"
#include "platform/ShellFolders.h"

#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>

namespace mosvik {

using namespace com;

namespace {

// Values handed to the host: the shape type counted as a bitmap, the filter for PSD files, and the
// export range meaning the selection.
constexpr int32_t ShapeTypeBitmap = 5;
constexpr int32_t FilterPsd = 788;
constexpr int32_t RangeSelection = 2;

// Passes the active shape through host_ops::required with the text for nothing selected.
ComPtr<IVGShape> activeShape(IVGApplication* app) {
    ComPtr<IVGShape> shape;
    check(app, app->get_ActiveShape(shape.put()));
    return host_ops::required(std::move(shape), u"没有选中的对象");
}

} // namespace

TfOnekeyPS::TfOnekeyPS(QWidget* AOwner, IVGApplication* App) : TTBaseForm(AOwner, App) {
    setObjectName(QStringLiteral("fOnekeyPS"));
    setWindowTitle(QStringLiteral("一键PS"));
    SetClientSize(214, 43);
    btn1 = new QPushButton(QStringLiteral("编辑图片"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setGeometry(8, 9, 198, 25);
    connect(btn1, &QPushButton::clicked, this, guarded(this, &TfOnekeyPS::btn1Click));
}

TfOnekeyPS::~TfOnekeyPS() = default;

// When CheckPrecondition refuses, savei stays null and btn1Click falls back to the default editor
// name.
void TfOnekeyPS::FormCreate() {
    if (!CheckPrecondition(true, true))
        return;
    savei = OpenSettingsFile();
}

void TfOnekeyPS::showEvent(QShowEvent* event) {
    // Read before the base handler runs. The property outlives hide(), so the hide and show around
    // the editor do not move a window the user has since dragged.
    const bool first = !event->spontaneous() && !property("mosvikPlaced").toBool();
    TTBaseForm::showEvent(event);
    if (first) {
        setProperty("mosvikPlaced", true);
        PlaceAtWorkAreaCorner();
    }
}

// With a work area at 0, 0 of 1920 by 1040 and a 230 by 80 frame, the window moves to 1690, 960.
void TfOnekeyPS::PlaceAtWorkAreaCorner() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Measured from the work area's own corner, so a task bar on the left
    // or at the top does not push the window off the screen.
    const QRect area = screen->availableGeometry();
    const QSize frame = frameGeometry().size();
    move(area.x() + area.width() - frame.width(), area.y() + area.height() - frame.height());
}

QString TfOnekeyPS::RandomName() {
    return exporting::RandomName();
}

void TfOnekeyPS::Refuse(const QString& text) {
    platform::messageBox(this, text, QStringLiteral("错误"), platform::MsgIcon::Error,
                         platform::BtnOk);
}

// Checks in order: nothing selected, more than one object, then the active shape's type; only a
// single bitmap passes, with an empty string.
QString TfOnekeyPS::SelectionRefusal() {
    auto doc = host_ops::activeDocument(FApp.get());
    const int32_t n = host_ops::selectedShapeCount(doc.get());
    if (n == 0)
        return QStringLiteral("请选择一个对象！");
    if (n > 1)
        return QStringLiteral("只能选择一个对象！");
    auto shape = activeShape(FApp.get());
    int32_t type = 0;
    check(shape, shape->get_Type(&type));
    if (type != ShapeTypeBitmap)
        return QStringLiteral("请选择一个位图！");
    return {};
}

// Applies the matrix btn1Click saved; ReimportEdited puts the same matrix on the new picture.
void TfOnekeyPS::RestoreMatrix(IVGShape* shape) {
    check(shape, shape->SetMatrix(d11, d12, d21, d22, tx, ty));
}

void TfOnekeyPS::btn1Click() {
    if (!CheckPrecondition(true, false))
        return;
    // Refused before the bracket opens, so a wrong selection leaves no undo step.
    if (const QString refusal = SelectionRefusal(); !refusal.isEmpty()) {
        Refuse(refusal);
        return;
    }
    const QString editor =
        savei ? savei->ReadString(QStringLiteral("一键PS"), QStringLiteral("PS路径"),
                                  QStringLiteral("Photoshop.exe"))
              : QStringLiteral("Photoshop.exe");
    // The old bitmap's range is held for this hand-off only.
    const auto releaseRange = qScopeGuard([this] { BitmapA.reset(); });
    cmdName = QStringLiteral("一键PS");
    // Opened before any change, so clearing the matrix, exporting and reimporting fall into one
    // undo step.
    TEventBracket bracket(*this, true, true);
    auto doc = host_ops::activeDocument(FApp.get());
    // Held so ReimportEdited can delete the old bitmap once the new one is placed.
    check(doc, doc->get_SelectionRange(BitmapA.put()));
    auto shape = activeShape(FApp.get());
    // Saved before ClearTransformations discards it; matrixCleared tells the catch whether it must
    // be put back.
    check(shape, shape->GetMatrix(&d11, &d12, &d21, &d22, &tx, &ty));
    check(shape, shape->ClearTransformations());
    bool matrixCleared = true;
    // A new free name on each click, so an earlier temporary file is never overwritten.
    CPtemp = exporting::HandOffFileName(platform::tempFolder());

    bool hidden = false;
    try {
        ComPtr<IVGBitmap> bitmap;
        check(shape, shape->get_Bitmap(bitmap.put()));
        bitmap = host_ops::required(std::move(bitmap), u"没有位图");
        int32_t mode = 0, width = 0, height = 0, dpiX = 0, dpiY = 0;
        check(bitmap, bitmap->get_Mode(&mode));
        check(bitmap, bitmap->get_SizeWidth(&width));
        check(bitmap, bitmap->get_SizeHeight(&height));
        check(bitmap, bitmap->get_ResolutionX(&dpiX));
        check(bitmap, bitmap->get_ResolutionY(&dpiY));
        ComPtr<IVGExportFilter> exporting;
        const std::u16string file = CPtemp.toStdU16String();
        // Exported at the bitmap's own colour mode, pixel size and resolution.
        check(doc, doc->ExportBitmap(file.c_str(), FilterPsd, RangeSelection, mode, width, height,
                                     dpiX, dpiY, 1, VARIANT_FALSE, VARIANT_TRUE, VARIANT_TRUE,
                                     VARIANT_FALSE, 0, nullptr, nullptr, exporting.put()));
        check(exporting, exporting->Finish());
        // The matrix goes back as soon as the file is written, before the editor starts, so the
        // drawing looks as before while the user edits.
        RestoreMatrix(shape.get());
        matrixCleared = false;

        // The write time before editing: only a later time after the box counts as a save, so
        // leaving the editor without saving changes nothing in the drawing.
        const auto before = platform::lastWriteTimeUtc(CPtemp);
        if (!before)
            throw HostError(E_FAIL, (QStringLiteral("找不到临时文件：") + CPtemp).toStdU16String());
        hide();
        // Tells the catch whether the window must be shown again.
        hidden = true;
        const auto started =
            platform::shellOpen(editor, exporting::EditorParameters(CPtemp), QString());
        // An editor that did not start is reported instead of asking to confirm an edit.
        if (!started.started) {
            Refuse(started.error);
        } else {
            const auto answer = platform::messageBox(
                this, QStringLiteral("编辑完成单击确认，放弃编辑单击取消"), QStringLiteral("提示"),
                platform::MsgIcon::Information, platform::BtnOk | platform::BtnCancel);
            if (answer == platform::BtnOk) {
                // Cancel, or OK with no newer write time, keeps the old bitmap and leaves the
                // temporary file in place.
                const auto after = platform::lastWriteTimeUtc(CPtemp);
                if (after && *after > *before)
                    ReimportEdited();
            }
        }
        show();
        hidden = false;
    } catch (...) {
        // Taken first, since the restore below may throw and replace the current exception.
        const QString message = exceptionMessage(std::current_exception());
        if (matrixCleared) {
            try {
                RestoreMatrix(shape.get());
            } catch (...) {
                // The bracket's end still closes the step; undo restores it.
            }
        }
        if (hidden)
            show();
        DebugUtils::ShowMessage(message);
    }
    // Reached after success and after any failure caught above, so the command group is ended in
    // both cases.
    bracket.end();
    // Returns the focus to the host's main window after the editor.
    Application().BringToFront(host_ops::mainWindowHandle(FApp.get()));
}

void TfOnekeyPS::ReimportEdited() {
    ComPtr<IVGStructImportOptions> options;
    check(FApp, FApp->CreateStructImportOptions(options.put()));
    options = host_ops::required(std::move(options), u"没有导入选项");
    // The picture's own resolution, and the old bitmap's box and place in
    // the stacking order: with the old matrix on top of that, the edited
    // picture lands exactly where the old one was, whatever size the
    // editor saved it at.
    check(options, options->put_Resolution(0));
    check(options, options->put_FitToSelection(VARIANT_TRUE));
    auto layer = host_ops::activeLayer(FApp.get());
    ComPtr<IVGImportFilter> importing;
    const std::u16string file = CPtemp.toStdU16String();
    // Imported onto the active layer with the PSD filter; the shape active after Finish is taken
    // as the edited picture.
    check(layer, layer->Import(file.c_str(), FilterPsd, options.get(), importing.put()));
    importing = host_ops::required(std::move(importing), u"无法导入");
    check(importing, importing->Finish());
    auto edited = activeShape(FApp.get());
    // The saved matrix gives the new picture the old one's rotation, skew and scaling.
    RestoreMatrix(edited.get());
    check(edited, edited->CreateSelection());
    // The old range is deleted only after the new picture is in place and selected; BitmapA can be
    // empty when the host gave no range.
    if (BitmapA)
        check(BitmapA, BitmapA->Delete());
    // The temporary file is removed only on this path; a failure above leaves it in the temporary
    // folder.
    QFile::remove(CPtemp);
}

} // namespace mosvik
