#pragma once
// TfrmCompose: the window in which the user writes a new article, a reply or
// a forward, or goes on with one kept in a local folder. It fills the record
// from its fields (config/unitComposedArticle, as tidora-cli post does),
// stores it in "Draft" or "Unsent" and, for "Send now", queues the post
// task. Every window is a top-level window of its own; several may be open.
//
// The code is split by job: unitCompose.cpp creation, layout, title, status
// bar and closing; unitCompose_Menus.cpp the actions, menus and toolbar and
// the editing commands; unitCompose_Opening.cpp the openers, reply and
// forward set-up and quoting; unitCompose_Saving.cpp saving and sending;
// unitCompose_Attachments.cpp the attachments panel and dropped files;
// unitCompose_Spelling.cpp live spelling and the spelling check.

#include "config/unitComposedArticle.h"
#include "model/unitArticle.h"
#include "store/unitEditHolds.h"

#include <QFont>
#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QTextEdit;
class QToolButton;
class cSpellChecker;
class cComposeHighlighter;

enum eComposeMode { cmNew = 0, cmReply = 1, cmForward = 2 };

// What the compose windows tell the main window, which sets itself as the
// host while it lives.
class cComposeHost {
public:
    virtual ~cComposeHost() = default;
    // The article was stored in the local folder at folderPath: added is
    // true for a new record, false for one rewritten in place.
    virtual void ComposedMessageStored(cMessage* msg, const std::string& folderPath, bool added) = 0;
};
void SetComposeHost(cComposeHost* host);

class TfrmCompose;

// A new window for a new article (source null), a reply or a forward of
// source; null after "You must configure a news server first!".
TfrmCompose* OpenComposeWindow(eComposeMode mode, cMessage* source);
// A window on a stored record whose lists are loaded, kept in the store at
// folderPath; null when no server account exists.
TfrmCompose* ContinueEditing(cMessage* msg, const std::string& folderPath);
// Asks every open compose window to close (each asks its own question);
// false when one of them stays open.
bool CloseComposeWindows();
// Every open compose window takes the message font of the options file
// (after the options dialog wrote it).
void ApplyMessageFontToComposeWindows();

class TfrmCompose : public QMainWindow {
    Q_OBJECT
public:
    TfrmCompose();
    ~TfrmCompose() override;

    // Fills and stores the article; a stored window keeps its folder and
    // ignores folderPath. With post, the post task is queued. False when
    // nothing was stored (the user has been told why).
    bool SaveMessage(const std::string& folderPath, bool post);

    bool HasServers() const;
    // The record the window holds, or null before its first save.
    cMessage* Message() const { return Msg.get(); }
    bool IsStored() const { return Stored; }
    QTextEdit* Editor() const { return memMsg; }
    // The editor takes the message font stored in the options file.
    void ApplyMessageFont();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend TfrmCompose* OpenComposeWindow(eComposeMode, cMessage*);
    friend TfrmCompose* ContinueEditing(cMessage*, const std::string&);

    // unitCompose.cpp
    void CreateControls();
    QWidget* CreateHeaderPanel();
    void CreateStatusBar();
    void RestoreState();
    void SaveState();
    void SelectServer(const std::string& name);
    void ServerChanged();
    void SubjectChanged();
    void UpdateCaretStatus();
    // The close question; true when the window may close.
    bool MayClose();
    void MarkModified();

    // unitCompose_Menus.cpp
    QAction* NewAction(const char* name, const char* caption, const QKeySequence& key = {});
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void WrapLines();
    void InsertSignatureText();
    void InsertDateTime();
    void ChooseGroups();

    // unitCompose_Opening.cpp
    void SetUpReplyOrForward(eComposeMode mode, cMessage& source);
    void SetUpNewArticle();
    void SetUpContinued(cMessage* msg, const std::string& folderPath);
    void QuoteArticle(const cMessage& source);

    // unitCompose_Saving.cpp
    cComposedFields Fields() const;
    bool CheckFields();
    bool StoreArticle(const std::string& folderPath);
    void QueuePost();
    void SaveAndClose(const std::string& folderPath, bool post);

    // unitCompose_Attachments.cpp
    QWidget* CreateAttachmentsPanel();
    void AddAttachmentFile(const QString& path);
    void AskAttachment();
    void RemoveSelectedAttachments();
    void ShowAttachmentsPopup(const QPoint& pos);

    // unitCompose_Spelling.cpp
    void PrepareSpelling(const QString& language = {});
    void PerformSpellCheck(bool byUser);
    void ShowEditorPopup(const QPoint& pos);
    void SpellingOptions();

    QComboBox* cboServer = nullptr;
    QLineEdit* edtIdentity = nullptr;
    QLineEdit* edtSubject = nullptr;
    QLineEdit* edtNewsgroups = nullptr;
    QToolButton* btnChooseGroups = nullptr;
    QTextEdit* memMsg = nullptr;
    QWidget* pnlAttachments = nullptr;
    QListWidget* lstAttachments = nullptr;
    QMenu* popAttachments = nullptr;
    QLabel* StatusPanel = nullptr;
    // The dictionary in use, or that spelling is off.
    QLabel* SpellPanel = nullptr;

    QAction* actSendNow = nullptr;
    QAction* actSendLater = nullptr;
    QAction* actFinishLater = nullptr;
    QAction* actSave = nullptr;
    QAction* actEditSignature = nullptr;
    QAction* actClose = nullptr;
    QAction* actCopy = nullptr;
    QAction* actCut = nullptr;
    QAction* actPaste = nullptr;
    QAction* actDelete = nullptr;
    QAction* actUndo = nullptr;
    QAction* actWrapLines = nullptr;
    QAction* actStatusBar = nullptr;
    QAction* actInsertSignature = nullptr;
    QAction* actInsertAttachment = nullptr;
    QAction* actInsertDateTime = nullptr;
    QAction* actSpellCheck = nullptr;
    QAction* actSpellOptions = nullptr;
    QAction* actAbout = nullptr;

    std::unique_ptr<cSpellChecker> Speller;
    cComposeHighlighter* Highlighter = nullptr;

    // The stored flag: true once this window stored the article, or from
    // the start for a continued one.
    bool Stored = false;
    cMessageRef Msg;
    // The store path of the local folder that holds (or will hold) it.
    std::string FolderPath;
    // Compaction leaves the store alone while the window holds its record.
    cStoreEditHold StoreHold;
    std::string References;
    QStringList AttachmentPaths;
    // The caret handler runs once the window is shown, and not while the
    // text is rewritten.
    bool CaretHandlerAttached = false;
    // The message font as read when the window opened: closing writes the
    // font back only when the editor's differs, so a font changed in the
    // options meanwhile is not overwritten.
    QFont LoadedFont;
};
