#pragma once
// TfraMessageFrame: the viewer pane below the message list. It shows one
// message: a header strip (subject, sender, date), the body in a text
// browser (HTML bodies as HTML, plain bodies converted to HTML or shown as
// plain text) and, for messages with attachments, a strip of attachment
// icons. While it shows a message it holds one reference to it.
//
// Nothing the body names is ever fetched from the network: images come from
// the downloads folder (by file name or by "cid:" tag of an attachment
// entry), and only http, https, ftp, mailto and news links are opened.

#include "model/unitArticle.h"

#include <QByteArray>
#include <QWidget>

#include <string>
#include <vector>

class QAction;
class QFrame;
class QKeyEvent;
class QLabel;
class QListWidget;
class QMenu;
class QSplitter;
class QTextBrowser;
class QTimer;
class QUrl;

class TfraMessageFrame : public QWidget {
    Q_OBJECT
public:
    explicit TfraMessageFrame(QWidget* parent = nullptr);
    ~TfraMessageFrame() override;

    // Applies the colours, fonts, "ConvertToHTML" and the attachments panel
    // height of "Options.ini" (at start and after the options dialog).
    void ApplySettings();
    // Shows the message (the caller first calls ClearView(true)); takes a
    // reference to it until ClearView.
    void DisplayMessage(cMessage* message);
    // Forgets the shown message; without keepDisplay it also blanks the pane.
    void ClearView(bool keepDisplay);
    // Stores the attachments panel height and lets the message go (the main
    // window calls it when it closes).
    void SaveState();

    bool Shown() const { return FShown; }
    cMessage* ShownMessage() const { return FMessage.get(); }

    // The pop-up actions, also reachable from the main window's menus.
    void PrintShownMessage();
    void SaveMessageToDisk();
    void MailToSender();
    void CopyToClipboard();
    // Moves the body's vertical scroll position down by amount (its own
    // scroll unit: pixels).
    void ScrollBy(int amount);
    // The separator along the top of the header strip; shown while the
    // message pane is zoomed.
    void SetTopLineVisible(bool visible);
    // The body viewer, for focus handling by the main window.
    QTextBrowser* Viewer() const { return MsgViewer; }
    // True while the rest of a long converted body is still being added to
    // the viewer (the first screen shows at once, the rest follows in steps).
    bool Loading() const { return FNextPiece < FPendingPieces.size(); }

private:
    class cBodyBrowser;
    class cBodyDocument;
    friend class cBodyBrowser;
    friend class cBodyDocument;

    // The three parts of the pane, each in a file of its own:
    // unitMessageFrame_Headers.cpp, _Body.cpp and _Attachments.cpp.
    void CreateHeaderStrip();
    void CreateBodyViewer();
    void CreateAttachmentsStrip();
    void CreateMenus();
    void ShowBody(const cMessage* message);
    QString NextPiece();
    void AppendNextPiece();
    void StopLoading();
    void ShowAttachments(const cMessage* message);
    void SetAttachmentsVisible(bool visible);
    int SelectedAttachment() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Event handlers.
    void MsgViewerHotSpotClick(const QUrl& link);
    QByteArray MsgViewerImageRequest(const QString& source);
    bool MsgViewerKeyDown(QKeyEvent* event);
    void popBodyPopup();
    void popBody_LaunchAsLinkClick();
    void popBody_PropertiesClick();
    void popAttachments_OpenClick();
    void popAttachments_SaveClick();
    void popAttachments_OpenAttachsFolderClick();
    void lstAttachmentsMouseDown(const QPoint& pos);

    static constexpr int MinAttachPaneHeight = 46;

    cMessageRef FMessage;
    bool FShown = false;
    int FAttachPaneHeight = 46;
    // Holds the last image handed to the viewer; freed by SaveState.
    QByteArray FImageBuffer;
    // The pieces of the converted body, and the next one to add.
    std::vector<std::string> FPendingPieces;
    size_t FNextPiece = 0;
    QTimer* FLoadTimer = nullptr;

    QFrame* TopLine = nullptr;
    QFrame* pnlHeaders = nullptr;
    QLabel* lblSubject = nullptr;
    QLabel* lblFrom = nullptr;
    QLabel* lblDateTime = nullptr;
    QSplitter* AttachPaneSplitter = nullptr;
    QTextBrowser* MsgViewer = nullptr;
    QFrame* pnlAttachments = nullptr;
    QListWidget* lstAttachments = nullptr;
    QMenu* popBody = nullptr;
    QMenu* popAttachments = nullptr;
    QAction* popBody_CopyToClipboard = nullptr;
    QAction* popBody_LaunchAsLink = nullptr;
};
