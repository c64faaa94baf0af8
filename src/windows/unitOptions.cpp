// The options dialog: building it, loading every control from its key, and
// "&OK"/"&Apply": check, write, apply. The pages are built in
// unitOptions_Pages.cpp.

#include "windows/unitOptions.h"

#include "config/unitOptionChecks.h"
#include "config/unitSafeFileWrite.h"
#include "model/unitAppPaths.h"
#include "platform/unitPlatform.h"
#include "uikit/unitDisplayText.h"
#include "uikit/unitFileDialogs.h"
#include "uikit/unitQtStrings.h"
#include "windows/unitOptionsPanels.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Used as the dialog title and as the heading of every refusal and error message box, so both
// carry the same caption.
constexpr const char* Caption = "Tidora options";
// Must equal the number of tabs the constructor adds; FormCreate uses it to range-check the stored
// page index, so a stored 7 or -1 falls back to the first page.
constexpr int PageCount = 4;

QPushButton* Button(const char* name, const char* caption)
{
    auto* button = new QPushButton(QString::fromUtf8(caption));
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

TfrmOptions::TfrmOptions(cOptionsHooks hooks, QWidget* parent) : QDialog(parent), Hooks(std::move(hooks))
{
    setWindowTitle(QString::fromLatin1(Caption));
    // The page builders run before FormCreate because they fill BoolControls, TextControls,
    // ColourControls, FontControls and MarginEdits and set the edit members that FormCreate reads.
    PageControl = new QTabWidget;
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->addTab(OptionsPage(), QStringLiteral("Options"));
    PageControl->addTab(MessagesPage(), QStringLiteral("Messages"));
    PageControl->addTab(FontsAndColoursPage(), QStringLiteral("Fonts and colours"));
    PageControl->addTab(HeadersPage(), QStringLiteral("Headers"));

    btnOK = Button("btnOK", "&OK");
    btnOK->setDefault(true);
    btnCancel = Button("btnCancel", "&Cancel");
    btnApply = Button("btnApply", "&Apply");
    // "&OK" closes only when btnOKClick reports that every value was checked, written and applied;
    // after a refusal or a failed write the dialog stays open.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (btnOKClick()) accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // "&Apply" runs the same path as "&OK" but never closes; the connection discards its bool
    // result.
    connect(btnApply, &QPushButton::clicked, this, &TfrmOptions::btnOKClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {btnOK, btnCancel, btnApply}) buttons->addWidget(button);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl, 1);
    layout->addLayout(buttons);
    // Must come last, because the control lists stay empty until every page has been built.
    FormCreate();
}

TfrmOptions::~TfrmOptions() = default;

void TfrmOptions::FormCreate()
{
    const int32_t page = OptionKeys::LastSelectedPageIndex.Read();
    PageControl->setCurrentIndex(page >= 0 && page < PageCount ? page : 0);
    // Check boxes and text edits are loaded in the order the pages registered them, which is also
    // the order WriteKeys writes them.
    for (const auto& [key, box] : BoolControls) box->setChecked(key->ReadForDialog());
    for (const auto& [key, edit] : TextControls) edit->setText(DisplayText(key->ReadForDialog()));
    // The two number edits are not registered text controls; they are loaded from integer keys and
    // written back from the values CheckFields parsed.
    edtWrapColumn->setText(QString::number(OptionKeys::WrapColumnSize.Read()));
    edtQuotedLinesLimit->setText(QString::number(OptionKeys::QuotedLinesLimit.Read()));
    for (const auto& [key, panel] : ColourControls) panel->SetStoredValue(key->Read());
    // When OptionsFile gives nothing, each font panel gets a default cStoredFont instead of the
    // load failing.
    const auto ini = OptionsFile();
    for (const auto& [section, panel] : FontControls)
        panel->SetStored(ini ? LoadStoredFont(*ini, section, {}) : cStoredFont{});
    // This runs after loading, so an empty stored prefix shows "Re: " or "Fw: ", and that text is
    // what a later "&OK" writes.
    if (edtReplyPrefix->text().isEmpty()) edtReplyPrefix->setText(QStringLiteral("Re: "));
    if (edtForwardPrefix->text().isEmpty()) edtForwardPrefix->setText(QStringLiteral("Fw: "));
    LoadHeaderLines();
}

void TfrmOptions::LoadHeaderLines()
{
    QFile file(PathText(AppPaths().HeadersFile));
    // A missing or unreadable headers file leaves the memo empty with no message; the next
    // successful "&OK" then creates the file from the memo.
    if (!file.open(QIODevice::ReadOnly)) return;
    const cStringList lines = ListFromText(file.readAll().toStdString());
    QStringList shown;
    for (const std::string& line : lines) shown << DisplayText(line);
    // The lines are joined with '\n', the same separator CheckFields splits on.
    memHeaders->setPlainText(shown.join(QLatin1Char('\n')));
}

bool TfrmOptions::btnOKClick()
{
    // Quoting comes before checking, so the edits already show the quoted prefixes even when a
    // later check refuses and nothing is written.
    QuotePrefixes();
    int32_t wrapWidth = 0, quotedLines = 0;
    cStringList headerLines;
    if (!CheckFields(wrapWidth, quotedLines, headerLines)) return false;
    // Every check passes before anything is written; the || short-circuits, so a failed key write
    // skips the headers file, and the Apply hook runs only after both writes succeed and only when
    // it is set.
    if (!WriteKeys(wrapWidth, quotedLines) || !WriteHeaderLines(headerLines)) return false;
    if (Hooks.Apply) Hooks.Apply();
    return true;
}

// A prefix ending in a blank is shown and written in double quotes.
void TfrmOptions::QuotePrefixes()
{
    // Each text goes through QuotedPrefix as UTF-8 bytes and replaces the edit's contents, so what
    // WriteKeys writes is exactly what the edit shows.
    for (QLineEdit* edit : {edtReplyPrefix, edtForwardPrefix})
        edit->setText(QString::fromStdString(QuotedPrefix(Utf8Bytes(edit->text()))));
}

// Refuses what cannot be used, with a message; nothing is written then.
bool TfrmOptions::CheckFields(int32_t& wrapWidth, int32_t& quotedLines, cStringList& headerLines)
{
    // The first refusal stops the remaining checks, so at most one message appears per click.
    if (!CheckNumberField(edtWrapColumn, WrapWidthRule, wrapWidth)) return false;
    if (!CheckNumberField(edtQuotedLinesLimit, QuotedLinesRule, quotedLines)) return false;
    // Margins are checked with the platform locale's decimal separator, in the order MarginsBox
    // registered them (top, bottom, left, right).
    const char separator = Platform().Locale().DecimalSeparator;
    for (const auto& [name, edit] : MarginEdits) {
        const std::string problem = MarginProblem(Utf8Bytes(edit->text()), name, separator);
        if (!problem.empty()) return Refuse(problem, edit);
    }
    cStringList typed;
    for (const QString& line : memHeaders->toPlainText().split(QLatin1Char('\n')))
        typed.push_back(Utf8Bytes(line));
    std::string problem;
    // CheckHeaderLines either returns the lines to keep or fills problem; the returned lines, not
    // the typed ones, are what WriteHeaderLines receives.
    const auto kept = CheckHeaderLines(typed, problem);
    if (!kept) return Refuse(problem, memHeaders);
    headerLines = *kept;
    return true;
}

// An empty edit takes the default, which the edit then shows.
bool TfrmOptions::CheckNumberField(QLineEdit* edit, const cNumberRule& rule, int32_t& value)
{
    std::string problem;
    const auto number = CheckNumber(Utf8Bytes(edit->text()), rule, problem);
    if (!number) return Refuse(problem, edit);
    value = *number;
    // The edit is rewritten with QString::number of the accepted value, so it shows exactly the
    // number that will be written.
    edit->setText(QString::number(value));
    return true;
}

// Shows why the input is refused and puts the focus where it can be mended.
bool TfrmOptions::Refuse(const std::string& text, QWidget* field)
{
    Platform().ShowMessage(text, Caption, MsgIcon::Warning, MsgButtons::OK);
    // The tab holding the field is shown before the focus is set, so the user sees the field even
    // when it lies on another page.
    for (int i = 0; i < PageControl->count(); ++i)
        if (PageControl->widget(i)->isAncestorOf(field)) PageControl->setCurrentIndex(i);
    field->setFocus();
    // Always false, so callers can refuse and leave in one statement.
    return false;
}

// Every key from its control. A write that fails has been reported by the
// options file; the dialog then stays open.
bool TfrmOptions::WriteKeys(int32_t wrapWidth, int32_t quotedLines)
{
    const auto ini = OptionsFile();
    // Without an options file nothing is written and the dialog stays open.
    if (!ini) return false;
    bool written = true;
    // Each write is evaluated before && written, so a failed key does not stop the later keys;
    // written only records that one of them failed.
    for (const auto& [key, box] : BoolControls) written = key->Write(*ini, box->isChecked()) && written;
    for (const auto& [key, edit] : TextControls) written = key->Write(*ini, Utf8Bytes(edit->text())) && written;
    written = OptionKeys::WrapColumnSize.Write(*ini, wrapWidth) && written;
    written = OptionKeys::QuotedLinesLimit.Write(*ini, quotedLines) && written;
    for (const auto& [key, panel] : ColourControls) written = key->Write(*ini, panel->StoredValue()) && written;
    for (const auto& [section, panel] : FontControls)
        written = SaveStoredFont(*ini, section, panel->Stored()) && written;
    return written;
}

// The file is replaced whole; an empty memo leaves an empty file.
bool TfrmOptions::WriteHeaderLines(const cStringList& lines)
{
    std::string error;
    if (WriteFileReplacing(AppPaths().HeadersFile, ListText(lines), error)) return true;
    // The path and the error text from WriteFileReplacing are both shown; returning false keeps
    // the dialog open and skips the Apply hook.
    Platform().ShowMessage("The additional headers could not be written to \"" + AppPaths().HeadersFile +
                               "\": " + error,
                           Caption, MsgIcon::Error, MsgButtons::OK);
    return false;
}

void TfrmOptions::btnPromptBrowserEXEClick()
{
    cFileQuestion question;
    question.Kind = cFileQuestion::OpenExisting;
    // Programs here seldom end in ".exe": every file is offered first, and
    // no suffix is added to the name chosen.
    question.NameFilters = {QStringLiteral("All files (*)"), QStringLiteral("Executables (*.exe)")};
    question.SuggestedName = edtBrowserPath->text();
    const QString path = AskFileName(this, question);
    // A cancelled file dialog returns an empty path, which leaves the edit untouched.
    if (!path.isEmpty()) edtBrowserPath->setText(path);
}

void TfrmOptions::done(int result)
{
    // Runs for accept and reject alike, before the base class closes the dialog; FormCreate
    // range-checks the index when it is read back.
    OptionKeys::LastSelectedPageIndex.Write(PageControl->currentIndex());
    QDialog::done(result);
}
