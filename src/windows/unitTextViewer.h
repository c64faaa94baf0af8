#pragma once
// TfrmTextViewer: a text file, read-only, in the fixed font, in a window of
// its own. The file is read in pieces from the event loop, so a large file
// shows its start at once and the window answers while the rest comes in;
// past a size bound the rest is left out, with a note at the end. Esc
// closes it; closing keeps its size and frees it.

#include <QFile>
#include <QStringDecoder>
#include <QWidget>

#include <string>

class QPlainTextEdit;

class TfrmTextViewer : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 DefaultSizeBound = 64 << 20;
    static constexpr qint64 PieceSize = 256 << 10;

    explicit TfrmTextViewer(const std::string& path, qint64 sizeBound = DefaultSizeBound);

    bool Loading() const { return File.isOpen(); }
    QPlainTextEdit* Text() const { return RichEdit; }

signals:
    void Loaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void LoadNextPiece();
    QString Decode(const QByteArray& piece, bool first);
    void Append(QString text, bool last);
    void FinishLoading(const QString& note);

    QPlainTextEdit* RichEdit = nullptr;
    QFile File;
    QStringDecoder Decoder;
    qint64 SizeBound;
    qint64 Read = 0;
    // A CR at the end of a piece waits for the next one, which may begin with its LF.
    bool PendingCR = false;
};

// Opens a new text viewer on the file, not modal.
TfrmTextViewer* ShowTextFile(const std::string& path);
