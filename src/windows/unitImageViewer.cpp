/*
 * Reads the picture once, when the viewer is built, and sizes the fixed window to it. Every redraw
 * goes through ShowPicture, which scales to Zoom when the user has chosen one and otherwise fits
 * the window. Zoom keeps the user's choice (0 for fit) and ShownScale the scale actually drawn, so
 * + and - step from whatever is on screen. The event filter on the viewport and the label lets
 * right clicks and Ctrl with the wheel reach the window even when a child would take them.
 */
#include "windows/unitImageViewer.h"

#include "model/unitBidiControls.h"
#include "uikit/unitDisplayText.h"
#include "uikit/unitQtStrings.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// The window's size when the picture cannot be read.
const QSize EmptySize(240, 160);
// Each zoom step multiplies or divides the scale by 1.25, and every chosen scale is held between
// 1/32 and 32.
const double ZoomStep = 1.25;
const double MinScale = 1.0 / 32, MaxScale = 32;

// Latin-1 literals to QString.
QString Q(const char* text) { return QString::fromLatin1(text); }

QString FileCaption(const std::string& path)
{
    // Only the part after the last '/' is shown; a path without one is shown whole.
    const size_t slash = path.rfind('/');
    return DisplayText(WithVisibleBidiControls(slash == std::string::npos ? path : path.substr(slash + 1)));
}

QPixmap ReadPicture(const std::string& path)
{
    QImageReader reader(PathText(path));
    // The orientation stored in the file is applied; a failed read gives a null image and so a
    // null pixmap, which SizeToPicture and ShowPicture check.
    reader.setAutoTransform(true);
    return QPixmap::fromImage(reader.read());
}
}

TfrmImageViewer::TfrmImageViewer(const std::string& path)
    : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint), FPicture(ReadPicture(path))
{
    setObjectName(Q("frmImageViewer"));
    // The window frees itself on close, so the pointer ShowImageFile returns is not valid after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    Scroll = new QScrollArea(this);
    Scroll->setFrameShape(QFrame::NoFrame);
    Scroll->setAlignment(Qt::AlignCenter);
    Image = new QLabel;
    Image->setObjectName(Q("Image"));
    Image->setAlignment(Qt::AlignCenter);
    Scroll->setWidget(Image);
    // Right-button releases on either object close the window; Ctrl with the wheel is taken only
    // from the viewport.
    Scroll->viewport()->installEventFilter(this);
    Image->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Scroll);
    SizeToPicture(Q("Viewing ") + FileCaption(path));
}

// The window's client area takes the picture's size; a picture larger than
// the screen is shrunk to 90 percent of the screen's height (or width, for
// a wide one), keeping its proportions.
void TfrmImageViewer::SizeToPicture(const QString& caption)
{
    if (FPicture.isNull()) {
        setWindowTitle(caption);
        setFixedSize(EmptySize);
        return;
    }
    const QSize picture = FPicture.size();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    double factor = 1;
    // Example: available height 1000, width 1920, picture 2000x1500: factor = 900/1500 = 0.6; 2000
    // x 0.6 = 1200 fits the width, so the window is 1200x900. The width test uses the factor
    // already chosen, so a picture too tall and too wide gets the smaller factor.
    if (picture.height() > screen.height()) factor = std::round(screen.height() * 0.9) / picture.height();
    if (picture.width() * factor > screen.width()) factor = std::round(screen.width() * 0.9) / picture.width();
    setWindowTitle(factor < 1 ? caption + Q(" (shruken)") : caption);
    setFixedSize(qRound(picture.width() * factor), qRound(picture.height() * factor));
    const QRect frame = geometry();
    // Whatever position the window had, it is centred on the screen's available area.
    move(screen.center() - QPoint(frame.width() / 2, frame.height() / 2));
    ShowPicture();
}

void TfrmImageViewer::SetZoom(double zoom)
{
    // Zero or less means fit; any other value is clamped, e.g. 40 becomes 32.
    Zoom = zoom <= 0 ? 0 : std::clamp(zoom, MinScale, MaxScale);
    ShowPicture();
}

void TfrmImageViewer::ShowPicture()
{
    if (FPicture.isNull()) return;
    const QSize room = size();
    // Fit never enlarges: an 800x600 picture in a 400x400 window gives min(1, 0.5, 0.667) = 0.5,
    // and a picture smaller than the window stays at 1.
    const double fit = std::min({1.0, double(room.width()) / FPicture.width(),
                                 double(room.height()) / FPicture.height()});
    ShownScale = Zoom > 0 ? Zoom : fit;
    // At least one pixel per side, so the smallest scale never gives an empty pixmap.
    const QSize shown(std::max(1, qRound(FPicture.width() * ShownScale)),
                      std::max(1, qRound(FPicture.height() * ShownScale)));
    // At scale 1 the read pixmap is shown as it is, unscaled.
    Image->setPixmap(ShownScale == 1 ? FPicture
                                     : FPicture.scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The label takes the pixmap's size, so the scroll area can scroll a picture zoomed beyond the
    // window.
    Image->resize(Image->pixmap().size());
}

void TfrmImageViewer::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape: close(); return;
    case Qt::Key_Plus:
    // Steps start from ShownScale, so the first step out of fit mode is relative to the fitted
    // scale.
    case Qt::Key_Equal: SetZoom(ShownScale * ZoomStep); return;
    case Qt::Key_Minus: SetZoom(ShownScale / ZoomStep); return;
    case Qt::Key_1: SetZoom(1); return;
    case Qt::Key_0: SetZoom(0); return;
    default: QWidget::keyPressEvent(event);
    }
}

void TfrmImageViewer::wheelEvent(QWheelEvent* event)
{
    // Without Ctrl, or with no vertical movement, the wheel keeps its default handling.
    if (!(event->modifiers() & Qt::ControlModifier) || event->angleDelta().y() == 0)
        return QWidget::wheelEvent(event);
    SetZoom(event->angleDelta().y() > 0 ? ShownScale * ZoomStep : ShownScale / ZoomStep);
    event->accept();
}

void TfrmImageViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only fit mode follows the window's size; a chosen zoom is kept.
    if (FitsWindow()) ShowPicture();
}

bool TfrmImageViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        close();
        return true;
    }
    // Consumed here so the scroll area does not also scroll on a zooming wheel turn.
    if (event->type() == QEvent::Wheel && watched == Scroll->viewport() &&
        (static_cast<QWheelEvent*>(event)->modifiers() & Qt::ControlModifier)) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

TfrmImageViewer* ShowImageFile(const std::string& path)
{
    // No parent: the viewer is a top-level window and lives until closed.
    auto* viewer = new TfrmImageViewer(path);
    viewer->show();
    return viewer;
}
