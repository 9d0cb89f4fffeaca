// TTCaptureImageTool: a modal, borderless overlay over the primary screen
// for picking a rectangle of it. It freezes the screen when it is created
// and shows that image; the user drags out a selection, adjusts it with
// eight grips or moves it, and confirms with the toolbar's tick, the menu's
// "截图" or a double click inside it. The caller then reads `Image()`:
// exactly the selection's pixels of the frozen image.
//
// Life: create it owned by the calling window, call ShowModal() (runs its
// own event loop) and read Image() when it returns mrOk. The screen comes
// from platform::screenSource() (an installed image in tests and batch
// mode); a screen that cannot be read throws platform::ScreenError from the
// constructor.
//
// Several screens: only the primary one is frozen and covered; the others
// stay live and a pointer there does nothing to the selection.
//
// Threads: user-interface thread.
#pragma once

#include "CaptureGeometry.h"

#include <QColor>
#include <QCursor>
#include <QDialog>
#include <QFont>
#include <QImage>

#include <memory>
#include <vector>

class QMenu;
class QAction;
class QToolButton;

namespace mosvik::qr {

// Annotations are not offered; the style stays dsNone and the list empty.
enum TDrawStyle { dsNone, dsRectangle, dsEllipse, dsArrow, dsText, dsLine };
enum class TOperateType { None, DrawRectangle, DrawEllipse, DrawArrow, DrawLine, DrawText };

struct TOperateObject {
    TOperateType OperateType = TOperateType::None;
    QColor Color;
    std::shared_ptr<void> Data;
};

class TOperateManager {
public:
    int OperateCount() const { return static_cast<int>(items_.size()); }
    void Add(TOperateObject item) { items_.push_back(std::move(item)); }
    void Clear() { items_.clear(); }

private:
    std::vector<TOperateObject> items_;
};

class TTCaptureImageTool : public QDialog {
    Q_OBJECT

public:
    // Modal results.
    enum { mrOk = 1, mrCancel = 2 };

    static constexpr const char* HintText = "单击左键并拖动选择范围\r\n单击右键退出";

    explicit TTCaptureImageTool(QWidget* owner);
    ~TTCaptureImageTool() override;

    // Shows the overlay and waits for it to close: mrOk or mrCancel.
    int ShowModal();

    const QImage& Image() const { return _image; }
    TRect SelectImageRect() const { return _selectImageRect; }
    // Stores the selection; a rectangle with area also rebuilds the grips
    // and repaints.
    void SetSelectImageRect(const TRect& rect);
    const QCursor& SelectCursor() const { return _selectCursor; }
    bool SelectedImage() const { return _selectedImage; }
    TSizeGrip SizeGrip() const { return _sizeGrip; }
    const TSizeGripList& SizeGripRectList() const { return _sizeGripRectList; }
    TOperateManager& OperateManager() { return _operateManager; }
    TDrawStyle DrawStyle() const { return _drawStyle; }
    // The work area in the overlay's coordinates.
    QRect WorkArea() const { return workArea; }
    const QImage& BackGroundImage() const { return _backGroundImage; }

    void btn_OKClick();
    void btn_CancelClick();
    void N1Click();
    void N2Click();
    void mn_ExitClick();
    void FormDblClick();

    QWidget* tlb1;
    QToolButton* btn_OK;
    QToolButton* btn_Cancel;
    QMenu* pm1;
    QAction* N1;
    QAction* N2;
    QAction* mn_Exit;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    void FormCreate();
    void CaptureScreen();
    void HitTestGrip(int x, int y);
    void ResizeSelection(int x, int y);
    void PlaceToolBar();
    void HideToolBar();
    void MakeSelectionImage();
    void CancelSelection();
    void Confirm();
    void DrawSizeLabel(QPainter& g);
    void DrawHint(QPainter& g);

    QImage _backGroundImage;
    QPoint _mouseDownPoint;
    bool _mouseDown = false;
    TRect _selectImageRect;
    TRect _selectImageBounds;
    QImage _image;
    QCursor _selectCursor;
    bool _selectedImage = false;
    TSizeGrip _sizeGrip = sgNone;
    TSizeGripList _sizeGripRectList;
    TOperateManager _operateManager;
    TDrawStyle _drawStyle = dsNone;
    QFont TextFont;

    QRect workArea;
    // Where the pointer was last seen, for the hint that follows it.
    QPoint pointer;
};

} // namespace mosvik::qr
