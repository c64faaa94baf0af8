/*
 * Shows one file read-only and fills the view piece by piece. The constructor builds the widget,
 * opens the file and starts LoadNextPiece, which reads, decodes, appends and then requeues itself
 * until the end of the file or SizeBound. Decode chooses the encoding once, from the first piece.
 * FinishLoading closes the file, which makes Loading() false, adds any note and emits Loaded.
 */
#include "windows/unitTextViewer.h"

#include "model/unitBidiControls.h"
#include "model/unitUtils.h"
#include "uikit/unitDisplayText.h"
#include "uikit/unitQtStrings.h"
#include "uikit/unitUiState.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QSize DesignSize(520, 392);
const char* const Section = "TextViewer";

QString Q(const char* text) { return QString::fromLatin1(text); }

// The caption is the part after the last '/', or the whole path when there is none: "/a/b.txt"
// gives "b.txt".
QString FileCaption(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return DisplayText(WithVisibleBidiControls(slash == std::string::npos ? path : path.substr(slash + 1)));
}
}

TfrmTextViewer::TfrmTextViewer(const std::string& path, qint64 sizeBound)
    : QWidget(nullptr, Qt::Window), File(PathText(path)), SizeBound(sizeBound)
{
    setObjectName(Q("frmTextViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Q("Viewing file -- ") + FileCaption(path));
    resize(DesignSize);
    LoadWindowPlacement(this, Q(Section), true);
    // The window is centred on the primary screen at its current size, whatever position the
    // loaded placement held.
    move(QGuiApplication::primaryScreen()->availableGeometry().center() - rect().center());
    RichEdit = new QPlainTextEdit(this);
    RichEdit->setObjectName(Q("RichEdit"));
    RichEdit->setReadOnly(true);
    RichEdit->setUndoRedoEnabled(false);
    RichEdit->setFrameShape(QFrame::NoFrame);
    RichEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    RichEdit->setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RichEdit);
    if (File.open(QIODevice::ReadOnly)) LoadNextPiece();
    else FinishLoading(Q("[The file cannot be read: ") + File.errorString() + Q("]"));
}

// One piece now, the next from the event loop: the window paints and
// answers between pieces.
void TfrmTextViewer::LoadNextPiece()
{
    if (!File.isOpen()) return;
    const bool first = Read == 0;
    // A read never asks for more than is left under SizeBound: with the default 64 MiB bound and
    // 256 KiB pieces, the 256th read brings Read exactly to the bound.
    const QByteArray piece = File.read(std::min(PieceSize, SizeBound - Read));
    Read += piece.size();
    // An empty read also counts as the end, so a read that yields nothing ends the loading instead
    // of requeueing forever.
    const bool atEnd = piece.isEmpty() || File.atEnd();
    // The bound cuts only while bytes remain, so a file of exactly SizeBound bytes reaches atEnd
    // and gets no note.
    const bool cut = !atEnd && Read >= SizeBound;
    Append(Decode(piece, first), atEnd || cut);
    if (cut)
        return FinishLoading(Q("\n[The file goes on; only its first ") + DisplayText(FormatSize(SizeBound)) +
                             Q(" are shown.]"));
    if (atEnd) return FinishLoading({});
    // The next piece is queued on the event loop rather than read in a loop here. The timer's
    // context is this window, so it does not fire once the window is deleted.
    QTimer::singleShot(0, this, &TfrmTextViewer::LoadNextPiece);
}

// UTF-8 when the start of the file is valid UTF-8, else Windows-1252 (as
// old text files and NFO files mostly are).
QString TfrmTextViewer::Decode(const QByteArray& piece, bool first)
{
    // Later pieces reuse the same decoder, which carries over a multi-byte sequence split between
    // pieces.
    if (first) {
        Decoder = QStringDecoder(QStringDecoder::Utf8);
        QString text = Decoder.decode(piece);
        // If the first piece fails as UTF-8, the whole file falls back, and that first piece is
        // decoded again by the new decoder.
        if (!Decoder.hasError()) return text;
        Decoder = QStringDecoder("windows-1252");
        if (!Decoder.isValid()) Decoder = QStringDecoder(QStringDecoder::Latin1);
    }
    return Decoder.decode(piece);
}

void TfrmTextViewer::Append(QString text, bool last)
{
    // A CR held back from the previous piece goes in front. Pieces "a\r" and "\nb" give "a", then
    // "\r\nb", which becomes a single line break.
    if (PendingCR) text.prepend(QLatin1Char('\r'));
    PendingCR = !last && text.endsWith(QLatin1Char('\r'));
    if (PendingCR) text.chop(1);
    text.replace(Q("\r\n"), Q("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The scroll position is restored after the insert, so appended text does not move the view.
    const int scroll = RichEdit->verticalScrollBar()->value();
    QTextCursor end(RichEdit->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    RichEdit->verticalScrollBar()->setValue(scroll);
}

void TfrmTextViewer::FinishLoading(const QString& note)
{
    File.close();
    if (!note.isEmpty()) Append(note, true);
    emit Loaded();
}

void TfrmTextViewer::closeEvent(QCloseEvent* event)
{
    // Closing the file makes a queued LoadNextPiece return at once. WA_DeleteOnClose then frees
    // the window.
    File.close();
    SaveWindowPlacement(this, Q(Section), true);
    event->accept();
}

void TfrmTextViewer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) close();
    else QWidget::keyPressEvent(event);
}

TfrmTextViewer* ShowTextFile(const std::string& path)
{
    auto* viewer = new TfrmTextViewer(path);
    viewer->show();
    return viewer;
}
