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

#include <QWidget>

class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QSplitter;
class QTextBrowser;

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

private:
    class cBodyBrowser;
    // ... controls and handlers: see unitMessageFrame.cpp

    cMessageRef FMessage;
    bool FShown = false;
    QTextBrowser* MsgViewer = nullptr;
};
