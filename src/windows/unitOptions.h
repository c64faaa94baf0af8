#pragma once
// TfrmOptions: the options dialog, the one place where the user edits the
// option keys of "Options.ini" and the lines of "Headers.txt". It has four
// pages ("Options", "Messages", "Fonts and colours", "Headers"), loads every
// control from its key when created, and on "&OK" or "&Apply" checks what
// was typed, writes every key back and lets the caller make the open
// windows take the new values at once. A number, margin or header line that
// cannot be used is refused with a message that says which and why; nothing
// is written then. Whichever button closes it, the page on show is kept.
//
// The code is split by job: unitOptions.cpp creation, buttons, loading and
// saving; unitOptions_Pages.cpp the four pages; unitOptionsPanels.cpp the
// colour and font panels.

#include "config/unitOptionKeys.h"

#include <QDialog>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class cColourPanel;
class cFontPanel;
struct cNumberRule;

// What the dialog cannot do itself: the signature editor lives above it,
// and the windows that show the options belong to the caller.
struct cOptionsHooks {
    // Opens the signature editor over the dialog.
    std::function<void(QWidget* parent)> EditSignature;
    // Makes every open window take the values just written.
    std::function<void()> Apply;
};

class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOptions(cOptionsHooks hooks, QWidget* parent = nullptr);
    ~TfrmOptions() override;

    // Handles "&OK" and "&Apply": true when every value was written and
    // applied; "&OK" then closes the dialog.
    bool btnOKClick();

public slots:
    // Keeps the page on show, whichever button closed the dialog.
    void done(int result) override;

private:
    // unitOptions_Pages.cpp
    QWidget* OptionsPage();
    QWidget* BrowserAndPrintingBox();
    QWidget* MarginsBox();
    QWidget* MessagesPage();
    QWidget* FontsAndColoursPage();
    QWidget* HeadersPage();
    QCheckBox* BoolControl(const char* name, const char* caption, const cBoolOption& key);
    QLineEdit* TextControl(const char* name, const cTextOption& key);
    cColourPanel* ColourControl(const char* name, const char* caption, const cIntOption& key);
    cFontPanel* FontControl(const char* name, const char* caption, const char* section);

    // unitOptions.cpp
    void FormCreate();
    void LoadHeaderLines();
    void QuotePrefixes();
    bool CheckFields(int32_t& wrapWidth, int32_t& quotedLines, cStringList& headerLines);
    bool CheckNumberField(QLineEdit* edit, const cNumberRule& rule, int32_t& value);
    bool Refuse(const std::string& text, QWidget* field);
    bool WriteKeys(int32_t wrapWidth, int32_t quotedLines);
    bool WriteHeaderLines(const cStringList& lines);
    void btnPromptBrowserEXEClick();

    cOptionsHooks Hooks;
    QTabWidget* PageControl = nullptr;
    QLineEdit* edtWrapColumn = nullptr;
    QLineEdit* edtQuotedLinesLimit = nullptr;
    QLineEdit* edtBrowserPath = nullptr;
    QLineEdit* edtReplyPrefix = nullptr;
    QLineEdit* edtForwardPrefix = nullptr;
    QPlainTextEdit* memHeaders = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;

    // Every control with the key it edits, in the order the pages show them.
    std::vector<std::pair<const cBoolOption*, QCheckBox*>> BoolControls;
    std::vector<std::pair<const cTextOption*, QLineEdit*>> TextControls;
    std::vector<std::pair<const cIntOption*, cColourPanel*>> ColourControls;
    std::vector<std::pair<std::string, cFontPanel*>> FontControls;
    // The four margin edits with the names the messages use ("top").
    std::vector<std::pair<std::string, QLineEdit*>> MarginEdits;
};
