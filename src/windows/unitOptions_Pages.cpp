// The four pages of the options dialog. Each control is registered with the
// key it edits, so loading and saving walk one list instead of naming every
// control twice.

#include "windows/unitOptions.h"

#include "windows/unitOptionsPanels.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shared by the number edits and the margin edits so they line up.
constexpr int NumberEditWidth = 48;

QLabel* Caption(const char* text) { return new QLabel(QString::fromUtf8(text)); }

// Widgets side by side, the rest of the row left empty.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets)
{
    auto* row = new QHBoxLayout;
    for (QWidget* widget : widgets) row->addWidget(widget);
    // The trailing stretch keeps the widgets at their natural widths, pushed to the left.
    row->addStretch(1);
    return row;
}

QLineEdit* NumberEdit(const char* name)
{
    // Number edits are not registered in any control list; FormCreate and WriteKeys handle them
    // through their own integer keys.
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedWidth(NumberEditWidth);
    return edit;
}

} // namespace

QCheckBox* TfrmOptions::BoolControl(const char* name, const char* caption, const cBoolOption& key)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption));
    box->setObjectName(QString::fromLatin1(name));
    // The key's address is kept, so the key must outlive the dialog. Registration order is the
    // load and write order; if one key were registered twice, the later control's value would be
    // the one left written.
    BoolControls.emplace_back(&key, box);
    return box;
}

QLineEdit* TfrmOptions::TextControl(const char* name, const cTextOption& key)
{
    // No caption is made here; the caller places the edit beside its own label.
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    TextControls.emplace_back(&key, edit);
    return edit;
}

cColourPanel* TfrmOptions::ColourControl(const char* name, const char* caption, const cIntOption& key)
{
    auto* panel = new cColourPanel;
    panel->setObjectName(QString::fromLatin1(name));
    // The caption is used only as a tooltip; FontsAndColoursPage adds the visible label beside the
    // panel.
    panel->setToolTip(QString::fromUtf8(caption));
    ColourControls.emplace_back(&key, panel);
    return panel;
}

cFontPanel* TfrmOptions::FontControl(const char* name, const char* caption, const char* section)
{
    auto* panel = new cFontPanel(QString::fromUtf8(caption));
    panel->setObjectName(QString::fromLatin1(name));
    // Font panels are registered by options-file section rather than by key, and the whole section
    // is loaded and saved as one font; section must not be null, since it is copied into a
    // std::string.
    FontControls.emplace_back(section, panel);
    return panel;
}

QWidget* TfrmOptions::OptionsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // Each BoolControl call both creates and registers its check box, so the order of these calls
    // fixes the order in which the keys are loaded and written.
    layout->addWidget(BoolControl("chkConvertToHTML", "&Convert msg to HTML to allow links and colours",
                                  OptionKeys::ConvertToHTML));
    // Kept in a member because FormCreate and CheckFields use this edit directly.
    edtWrapColumn = NumberEdit("edtWrapColumn");
    layout->addLayout(Row({BoolControl("chkAutoWrap", "&Wrap read and sent mails to",
                                       OptionKeys::AutoWrapMessage),
                           edtWrapColumn, Caption("chars per line")}));
    edtQuotedLinesLimit = NumberEdit("edtQuotedLinesLimit");
    layout->addLayout(Row({BoolControl("chkLimitQuotedLines", "&Mute excessive quoting after",
                                       OptionKeys::LimitQuotedLines),
                           edtQuotedLinesLimit, Caption("lines")}));
    layout->addWidget(BoolControl("chkFetchHeadersOnEnter", "Check for new headers when I enter a group",
                                  OptionKeys::FetchHeadersOnEnter));
    layout->addWidget(BoolControl("chkFetchUnreadBody", "Download body of unread message when I select it",
                                  OptionKeys::FetchUnreadBodyOnSelect));
    layout->addWidget(BoolControl("chkMarkGroupRead", "Mark all articles read when exiting a group",
                                  OptionKeys::MarkGroupReadOnExit));
    layout->addWidget(BrowserAndPrintingBox());
    layout->addWidget(MarginsBox());
    layout->addStretch(1);
    return page;
}

QWidget* TfrmOptions::BrowserAndPrintingBox()
{
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    // The browser path is a registered text control, loaded and written like any other; the "..."
    // button only fills in the edit.
    edtBrowserPath = TextControl("edtBrowserPath", OptionKeys::CustomBrowserPath);
    auto* browse = new QPushButton(QStringLiteral("..."));
    browse->setObjectName(QStringLiteral("btnPromptBrowserEXE"));
    // The width follows the font's width of four dots, so the button grows with larger fonts.
    browse->setFixedWidth(browse->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    connect(browse, &QPushButton::clicked, this, &TfrmOptions::btnPromptBrowserEXEClick);
    grid->addWidget(BoolControl("chkUseCustomBrowser", "Use custom browser", OptionKeys::UseCustomBrowser), 0, 0);
    grid->addWidget(edtBrowserPath, 0, 1);
    grid->addWidget(browse, 0, 2);
    grid->addWidget(BoolControl("chkPrintingCustomFont", "Custom printing font:",
                                OptionKeys::PrintingUseCustomFont), 1, 0);
    // The printing font panel spans columns 1 and 2, under both the path edit and the browse
    // button.
    grid->addWidget(FontControl("pnlPrintingFont", "Printing font", OptionKeys::PrintingFontSection), 1, 1, 1, 2);
    // Only column 1 stretches, so the path edit and font panel widen with the dialog while the
    // check boxes and button keep their size.
    grid->setColumnStretch(1, 1);
    return box;
}

QWidget* TfrmOptions::MarginsBox()
{
    auto* box = new QGroupBox(QStringLiteral("Printing Margins:"));
    auto* row = new QHBoxLayout(box);
    // This order fixes the order of MarginEdits, and therefore the order in which CheckFields
    // checks the margins.
    const std::pair<const char*, const cTextOption*> margins[] = {
        {"Top", &OptionKeys::TopMargin},
        {"Bottom", &OptionKeys::BottomMargin},
        {"Left", &OptionKeys::LeftMargin},
        {"Right", &OptionKeys::RightMargin},
    };
    for (const auto& [name, key] : margins) {
        // "Top" gives the object name "edtTopMargin".
        const std::string editName = std::string("edt") + name + "Margin";
        // Margins are text controls, stored as typed text; CheckFields validates them before any
        // write.
        QLineEdit* edit = TextControl(editName.c_str(), *key);
        edit->setFixedWidth(NumberEditWidth);
        // Lower-cased for the refusal messages: "Top" becomes "top", which MarginProblem receives
        // as the name.
        QString lower = QString::fromLatin1(name).toLower();
        MarginEdits.emplace_back(lower.toStdString(), edit);
        row->addWidget(Caption(name));
        row->addWidget(edit);
        row->addWidget(Caption("cm"));
        row->addSpacing(8);
    }
    row->addStretch(1);
    return box;
}

QWidget* TfrmOptions::MessagesPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(BoolControl("chkInsertSignature", "&Auto-Insert signature into composition window",
                                  OptionKeys::InsertSignature));
    layout->addWidget(BoolControl("chkInsertQuoted", "Quote previous message when replying/forwarding",
                                  OptionKeys::InsertQuotedArticle));
    layout->addWidget(BoolControl("chkSpellCheck", "Perform spellcheck before sending",
                                  OptionKeys::SpellCheckBeforeSend));
    auto* form = new QFormLayout;
    // Both prefix edits are kept in members so FormCreate can fill in defaults and QuotePrefixes
    // can rewrite them.
    edtReplyPrefix = TextControl("edtReplyPrefix", OptionKeys::ReplyPrefix);
    edtForwardPrefix = TextControl("edtForwardPrefix", OptionKeys::ForwardPrefix);
    form->addRow(QStringLiteral("Reply prefix"), edtReplyPrefix);
    form->addRow(QStringLiteral("Forward prefix"), edtForwardPrefix);
    form->addRow(QStringLiteral("Reply string"), TextControl("edtReplyLine", OptionKeys::ReplyLine));
    auto* hint = new QLabel(QStringLiteral("(Variables: $a: Author   $d: Date&time   $g: Newsgroup)"));
    hint->setObjectName(QStringLiteral("lblReplyLineHint"));
    // Plain text, so the hint is never interpreted as rich text.
    hint->setTextFormat(Qt::PlainText);
    form->addRow(QString(), hint);
    layout->addLayout(form);
    auto* signature = new QPushButton(QStringLiteral("&Signature"));
    signature->setObjectName(QStringLiteral("btnEditSignature"));
    // The hook may be unset, and the button then does nothing; the dialog is passed as parent so
    // the editor opens over it.
    connect(signature, &QPushButton::clicked, this, [this] {
        if (Hooks.EditSignature) Hooks.EditSignature(this);
    });
    layout->addLayout(Row({signature}));
    layout->addStretch(1);
    return page;
}

QWidget* TfrmOptions::FontsAndColoursPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* fonts = new QGroupBox(QStringLiteral("Fonts"));
    // Each panel names itself, in its own font.
    auto* fontRows = new QVBoxLayout(fonts);
    fontRows->addWidget(FontControl("pnlMainWndFont", "Interface elements", OptionKeys::InterfaceFontSection));
    fontRows->addWidget(FontControl("pnlMsgFont", "Message preview pane", OptionKeys::MsgFontSection));
    layout->addWidget(fonts);

    auto* colours = new QGroupBox(QStringLiteral("Colours"));
    auto* grid = new QGridLayout(colours);
    // The order of entries fixes their grid positions, two panels per row.
    const std::tuple<const char*, const char*, const cIntOption*> panels[] = {
        {"pnlSingleQuoteColor", "Single-quote", &OptionKeys::SingleQuoteColour},
        {"pnlDoubleQuoteColor", "Double-quote", &OptionKeys::DoubleQuoteColour},
        {"pnlLinkColor", "Links", &OptionKeys::MsgLinkColour},
        {"pnlDateColor", "Date in headers", &OptionKeys::DateLineColour},
        {"pnlSubjectColor", "Subject line", &OptionKeys::SubjectLineColour},
        {"pnlHeaderColor", "Headers background", &OptionKeys::HeaderPaneColour},
        {"pnlMessageBackgroundColor", "Message background", &OptionKeys::MessageBackgroundColour},
        {"pnlSignatureColor", "Signature", &OptionKeys::SignatureColour},
    };
    int i = 0;
    for (const auto& [name, caption, key] : panels) {
        // The fifth entry (i = 4), "Subject line", goes to row 2 with its caption in column 0 and
        // its panel in column 1; the sixth (i = 5) goes to row 2, columns 2 and 3.
        const int row = i / 2, column = (i % 2) * 2;
        grid->addWidget(Caption(caption), row, column);
        grid->addWidget(ColourControl(name, caption, *key), row, column + 1);
        ++i;
    }
    // Only the panel columns, 1 and 3, stretch, so the captions keep their width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addWidget(colours);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmOptions::HeadersPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(BoolControl("chkAddAppID", "Add 'x-newsreader:' to headers to identify sender app",
                                  OptionKeys::AddAppID));
    layout->addWidget(Caption("Additional content to put in headers:"));
    // The memo is not registered with any key; its text comes from the headers file and goes back
    // to it.
    memHeaders = new QPlainTextEdit;
    memHeaders->setObjectName(QStringLiteral("memHeaders"));
    // No wrapping, so each visible line is one header line; CheckFields splits on '\n' only, and
    // soft wraps would look like line breaks that are not there.
    memHeaders->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(memHeaders, 1);
    return page;
}
