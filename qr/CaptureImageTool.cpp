/*
 * Runs the capture overlay over two flags: _selectedImage says a selection exists, _mouseDown says
 * a left-button drag is under way. Before a selection, a drag builds the signed _selectImageBounds
 * from the press point and its normalised form becomes _selectImageRect; after one, a press on the
 * grip found by hover hit-testing resizes or moves it step by step. A release places the toolbar;
 * confirming crops the frozen screen into _image and closes with mrOk, while the right button
 * drops the selection or closes the dialog. paintEvent shades everything outside the selection and
 * draws its label, outline and grips, or the hint when there is none.
 */
#include "CaptureImageTool.h"

#include "CaptureArtwork.h"

#include "platform/Screen.h"

#include <QAction>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace mosvik::qr {

namespace {

constexpr int ToolButtonSize = 24;

QToolButton* makeToolButton(QWidget* parent, const char* name, const QImage& icon) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(ToolButtonSize, ToolButtonSize);
    b->setIcon(QIcon(QPixmap::fromImage(icon)));
    b->setIconSize(QSize(16, 16));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Qt breaks lines at '\n' only; the texts keep their CR LF as given.
QString drawable(const QString& text) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t;
}

} // namespace

TTCaptureImageTool::TTCaptureImageTool(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("CaptureImageTool"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setMouseTracking(true);
    // The right button is ours (menu, cancel, exit); no context menu event
    // may wander to the window below.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setFocusPolicy(Qt::StrongFocus);

    tlb1 = new QWidget(this);
    tlb1->setObjectName(QStringLiteral("tlb1"));
    tlb1->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(tlb1);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    btn_OK = makeToolButton(tlb1, "btn_OK", OkIconImage());
    btn_Cancel = makeToolButton(tlb1, "btn_Cancel", CancelIconImage());
    row->addWidget(btn_OK);
    row->addWidget(btn_Cancel);
    // Two 24-pixel buttons side by side make the bar 48 × 24; ToolBarPosition reads this size
    // through tlb1->size().
    tlb1->setFixedSize(2 * ToolButtonSize, ToolButtonSize);
    // The bar stays hidden until a release completes or adjusts a selection.
    tlb1->hide();
    connect(btn_OK, &QToolButton::clicked, this, [this] { btn_OKClick(); });
    connect(btn_Cancel, &QToolButton::clicked, this, [this] { btn_CancelClick(); });

    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    N1 = pm1->addAction(QStringLiteral("截图"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = pm1->addAction(QStringLiteral("取消"));
    N2->setObjectName(QStringLiteral("N2"));
    pm1->addSeparator();
    mn_Exit = pm1->addAction(QStringLiteral("退出"));
    mn_Exit->setObjectName(QStringLiteral("mn_Exit"));
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    connect(N2, &QAction::triggered, this, [this] { N2Click(); });
    connect(mn_Exit, &QAction::triggered, this, [this] { mn_ExitClick(); });

    FormCreate();
}

TTCaptureImageTool::~TTCaptureImageTool() = default;

void TTCaptureImageTool::FormCreate() {
    auto& screen = platform::screenSource();
    const QRect geometry = screen.geometry();
    _selectCursor = CaptureCursor(devicePixelRatioF());
    setCursor(_selectCursor);
    _drawStyle = dsNone;
    TextFont = QFont(QStringLiteral("Sans Serif"));
    TextFont.setStyleHint(QFont::SansSerif);
    TextFont.setPointSizeF(10);
    // The overlay covers the whole screen, not only its work area, so the
    // frozen image lies exactly over the live one; the work area still
    // bounds where the toolbar and the labels go.
    setGeometry(geometry);
    // The work area moves into overlay coordinates: a screen at (1920, 0) with work area (1920, 0,
    // 1920, 1040) gives (0, 0, 1920, 1040).
    workArea = screen.workArea().translated(-geometry.topLeft());
    CaptureScreen();
    // Seeds the hint's position with where the pointer already is, before any move event arrives.
    pointer = mapFromGlobal(QCursor::pos());
}

void TTCaptureImageTool::CaptureScreen() {
    _backGroundImage = platform::grabScreen();
}

int TTCaptureImageTool::ShowModal() {
    setModal(true);
    const int result = exec();
    // Any other result from exec(), such as 0 when the dialog is rejected, is reported as
    // mrCancel.
    return result == mrOk ? mrOk : mrCancel;
}

void TTCaptureImageTool::SetSelectImageRect(const TRect& rect) {
    _selectImageRect = rect;
    // An empty rectangle keeps the old grip list and skips the repaint; paintEvent draws grips
    // only for a selection with size, and clearing callers repaint themselves.
    if (rect.hasArea()) {
        _sizeGripRectList = BuildSizeGrips(rect);
        update();
    }
}

void TTCaptureImageTool::HitTestGrip(int x, int y) {
    // The qr:: prefix picks the free function of the same name over this member.
    _sizeGrip = qr::HitTestGrip(_sizeGripRectList, _selectImageRect, x, y);
    switch (_sizeGrip) {
    case gsTop:
    case gsBottom:
        setCursor(Qt::SizeVerCursor);
        break;
    case gsLeft:
    case gsRight:
        setCursor(Qt::SizeHorCursor);
        break;
    case gsTopLeft:
    case gsBottomRight:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case gsTopRight:
    case gsBottomLeft:
        setCursor(Qt::SizeBDiagCursor);
        break;
    case gsAll:
        setCursor(Qt::SizeAllCursor);
        break;
    // sgNone, outside both the grips and the selection, brings back the capture arrow.
    default:
        setCursor(_selectCursor);
        break;
    }
}

void TTCaptureImageTool::ResizeSelection(int x, int y) {
    _selectImageBounds = ResizeRect(_selectImageBounds, _sizeGrip, x, y, _mouseDownPoint);
    // The current pointer becomes the origin of the next step, which the gsAll move measures its
    // travel from.
    _mouseDownPoint = QPoint(x, y);
    SetSelectImageRect(NormalizeRect(_selectImageBounds));
}

void TTCaptureImageTool::PlaceToolBar() {
    tlb1->move(ToolBarPosition(_selectImageRect, tlb1->size(), workArea));
    tlb1->show();
    tlb1->raise();
}

void TTCaptureImageTool::HideToolBar() {
    tlb1->hide();
    update();
}

void TTCaptureImageTool::MakeSelectionImage() {
    // Drawing the frozen image onto a transparent canvas the overlay's size gives the crop a
    // source in the same coordinates as the selection.
    QImage screen(size(), QImage::Format_ARGB32);
    screen.fill(Qt::transparent);
    {
        QPainter g(&screen);
        g.setRenderHint(QPainter::SmoothPixmapTransform);
        g.setRenderHint(QPainter::Antialiasing);
        g.drawImage(QPoint(0, 0), _backGroundImage);
    }
    QImage part(_selectImageRect.width, _selectImageRect.height, QImage::Format_ARGB32);
    part.fill(Qt::transparent);
    {
        QPainter g(&part);
        // Source mode copies the pixels, alpha included, instead of blending them over the
        // transparent fill.
        g.setCompositionMode(QPainter::CompositionMode_Source);
        g.drawImage(QPoint(0, 0), screen, _selectImageRect.toQRect());
    }
    _image = part;
}

void TTCaptureImageTool::CancelSelection() {
    _selectedImage = false;
    // Both the working bounds and the shown selection are cleared so the next press starts a fresh
    // drag.
    _selectImageBounds = TRect();
    SetSelectImageRect(TRect());
    _sizeGrip = sgNone;
    HideToolBar();
    _operateManager.Clear();
    update();
}

void TTCaptureImageTool::Confirm() {
    // The toolbar and the menu are only reachable with a selection; a call
    // by program without one has nothing to hand back.
    if (!_selectedImage)
        return;
    // The crop must exist before done() ends exec()'s loop, since the caller reads Image() as soon
    // as ShowModal returns.
    MakeSelectionImage();
    done(mrOk);
}

void TTCaptureImageTool::btn_OKClick() {
    Confirm();
}
void TTCaptureImageTool::N1Click() {
    Confirm();
}
void TTCaptureImageTool::FormDblClick() {
    Confirm();
}
void TTCaptureImageTool::btn_CancelClick() {
    CancelSelection();
}
void TTCaptureImageTool::N2Click() {
    CancelSelection();
}
void TTCaptureImageTool::mn_ExitClick() {
    // Exit closes the whole overlay, unlike the cancel entries, which only drop the selection.
    done(mrCancel);
}

void TTCaptureImageTool::enterEvent(QEnterEvent* event) {
    // Resets the arrow in case a grip cursor was left when the pointer went out.
    setCursor(_selectCursor);
    QDialog::enterEvent(event);
}

void TTCaptureImageTool::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    // Without a selection any left press starts a drag; with one, a press counts only when the
    // last hover found a grip or the inside.
    if (!_selectedImage) {
        _mouseDown = true;
        _mouseDownPoint = p;
    } else if (_sizeGrip != sgNone) {
        _mouseDown = true;
        _mouseDownPoint = p;
        HideToolBar();
    }
}

void TTCaptureImageTool::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    pointer = p;
    if (_mouseDown) {
        if (!_selectedImage) {
            // Press (100, 100) dragged to (60, 80) gives bounds {100, 100, -40, -20}, shown
            // normalised as {60, 80, 40, 20}.
            _selectImageBounds = {_mouseDownPoint.x(), _mouseDownPoint.y(),
                                  p.x() - _mouseDownPoint.x(), p.y() - _mouseDownPoint.y()};
            SetSelectImageRect(NormalizeRect(_selectImageBounds));
        } else if (_sizeGrip != sgNone) {
            ResizeSelection(p.x(), p.y());
        }
    } else if (!_selectedImage) {
        // Before a selection the hint follows the pointer, so every move repaints.
        update();
    } else if (_operateManager.OperateCount() == 0) {
        // Hover hit-testing runs only while no drag is under way and the operation list is empty.
        HitTestGrip(p.x(), p.y());
    }
}

void TTCaptureImageTool::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // Right release: with no selection it closes the dialog, inside the selection it opens the
    // menu at the pointer, outside it drops the selection.
    if (event->button() == Qt::RightButton) {
        if (!_selectedImage)
            done(mrCancel);
        else if (_selectImageRect.contains(p.x(), p.y()))
            pm1->popup(mapToGlobal(p));
        else
            CancelSelection();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (!_selectedImage) {
        // A release without its press (the press closed a menu, say) starts
        // nothing.
        if (_mouseDown) {
            _selectImageBounds = {_mouseDownPoint.x(), _mouseDownPoint.y(),
                                  p.x() - _mouseDownPoint.x(), p.y() - _mouseDownPoint.y()};
            SetSelectImageRect(NormalizeRect(_selectImageBounds));
            _selectedImage = true;
            PlaceToolBar();
        }
    } else {
        update();
        if (_mouseDown && _sizeGrip != sgNone) {
            // The working rectangle restarts from the normalised one, so a drag that turned the
            // selection over carries no signed bounds into the next drag.
            _selectImageBounds = _selectImageRect;
            PlaceToolBar();
            // The grip is set again only by the next hover test, so a press made without moving
            // first starts no drag.
            _sizeGrip = sgNone;
        }
    }
    _mouseDown = false;
    _mouseDownPoint = QPoint(0, 0);
}

void TTCaptureImageTool::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // A left double click inside a finished selection confirms it.
    if (event->button() == Qt::LeftButton && _selectedImage &&
        _selectImageRect.contains(p.x(), p.y())) {
        FormDblClick();
        return;
    }
    // Otherwise the second click counts as a press of its own.
    mousePressEvent(event);
}

void TTCaptureImageTool::keyPressEvent(QKeyEvent* event) {
    // No key does anything here, Escape included.
    event->accept();
}

void TTCaptureImageTool::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    g.drawImage(QPoint(0, 0), _backGroundImage);
    const TRect& s = _selectImageRect;
    // Four strips shade the rest: above and below across the full width, left and right only at
    // the selection's height, so the selection shows the frozen image unshaded.
    if (s.width != 0 && s.height != 0) {
        const QColor shade(100, 100, 100, 150);
        const int w = width();
        const int h = height();
        g.fillRect(QRect(0, 0, w, s.y), shade);
        g.fillRect(QRect(0, s.bottom(), w, h - s.bottom()), shade);
        g.fillRect(QRect(0, s.y, s.x, s.height), shade);
        g.fillRect(QRect(s.right(), s.y, w - s.right(), s.height), shade);
        // The label is painted before the outline and grips, so they stay on top where they
        // overlap.
        DrawSizeLabel(g);
        g.setPen(QPen(QColor(200, 0, 0), 1));
        g.setBrush(Qt::NoBrush);
        g.drawRect(s.toQRect());
        for (const auto& grip : _sizeGripRectList)
            g.fillRect(grip.second.toQRect(), QColor(180, 0, 0));
    } else {
        DrawHint(g);
    }
}

void TTCaptureImageTool::DrawSizeLabel(QPainter& g) {
    const TRect& s = _selectImageRect;
    const QString text = QStringLiteral("%1x%2").arg(s.width).arg(s.height);
    const QFontMetricsF metrics(TextFont, this);
    // Measured wrapping within the selection's width, so a narrow selection can push the size text
    // onto more lines.
    const QSizeF size = metrics.boundingRect(QRectF(s.toQRect()), Qt::TextWordWrap, text).size();
    const QPointF at = LabelPosition(QPoint(s.x, s.y), size, workArea);
    const QRectF box(at, size);
    g.fillRect(box, QColor(10, 10, 10, 150));
    g.setFont(TextFont);
    g.setPen(QColor(250, 250, 250));
    g.drawText(box, Qt::TextWordWrap, text);
}

void TTCaptureImageTool::DrawHint(QPainter& g) {
    const QString text = drawable(QString::fromUtf8(HintText));
    const QFontMetricsF metrics(TextFont, this);
    // Measured against the whole overlay, so in practice only the text's own line break splits it.
    const QSizeF size = metrics.boundingRect(QRectF(rect()), Qt::TextWordWrap, text).size();
    const QPointF at = LabelPosition(pointer, size, workArea);
    // The filled frame sits 2 pixels higher than the box the text is drawn in.
    const QRectF box(at.x(), at.y() - 2, size.width(), size.height());
    g.fillRect(box, QColor(255, 0, 0, 150));
    g.setPen(QPen(QColor(0, 0, 255), 1));
    g.setBrush(Qt::NoBrush);
    g.drawRect(box);
    g.setFont(TextFont);
    g.setPen(QColor(250, 250, 250));
    g.drawText(QRectF(at, size), Qt::TextWordWrap, text);
}

} // namespace mosvik::qr
