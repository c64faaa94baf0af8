#pragma once
// TfrmImageViewer: one picture in a window of its own, sized to the
// picture and shrunk to 90 percent of the screen when the picture is
// larger, scaled to fit its window and zoomed with + and - (or Ctrl and
// the mouse wheel), 1 for actual size, 0 to fit again. Esc or a right click
// closes it; it frees itself when closed.

#include <QPixmap>
#include <QWidget>

#include <string>

class QLabel;
class QScrollArea;

class TfrmImageViewer : public QWidget {
    Q_OBJECT
public:
    explicit TfrmImageViewer(const std::string& path);

    // The scale the picture is shown at (1 = actual size).
    double Scale() const { return ShownScale; }
    bool FitsWindow() const { return Zoom <= 0; }
    const QPixmap& Picture() const { return FPicture; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SizeToPicture(const QString& caption);
    void SetZoom(double zoom);
    void ShowPicture();

    QScrollArea* Scroll = nullptr;
    QLabel* Image = nullptr;
    QPixmap FPicture;
    // 0: fit the window; else the scale chosen by the user.
    double Zoom = 0;
    double ShownScale = 1;
};

// Opens a new picture viewer on the file, not modal. A picture that cannot
// be read leaves the window empty, without a message.
TfrmImageViewer* ShowImageFile(const std::string& path);
