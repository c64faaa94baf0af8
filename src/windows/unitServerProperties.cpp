// The server properties dialog: building it, the first page, loading and
// saving the account. The abbreviations page and the connection test have
// files of their own.

#include "windows/unitServerProperties.h"

#include "config/unitAccountSettings.h"
#include "model/unitUtils.h"
#include "platform/unitPlatform.h"
#include "store/unitAccountNames.h"
#include "store/unitInterfaceUtils.h"
#include "tasks/unitConnectionTest.h"
#include "tasks/unitTask_FetchGroups.h"
#include "uikit/unitDisplayText.h"
#include "uikit/unitQtStrings.h"
#include "uikit/unitUiState.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace {

// Used as the window title, the bold heading and the caption of every refusal message box.
constexpr const char* Caption = "Server properties";
// The key under which the abbreviation list's column widths are loaded by the constructor and
// saved again by done().
constexpr const char* WidthsSection = "ServerPropertiesWindow.AbbreviationsList";
// The slider's range in seconds, inclusive at both ends; a stored time-out outside it is clamped
// by the slider when loaded.
constexpr int TimeoutMin = 10;
constexpr int TimeoutMax = 120;
// The port that chkUseTLSClick puts in when TLS is switched on while the port still reads
// AccountKeys::DefaultPort, and takes out again when TLS is switched off.
constexpr int TlsPort = 563;
constexpr int MaxPort = 65535;
// How many text lines of height lblTestResult reserves.
constexpr int ResultLines = 3;
constexpr int MinimumWidth = 480;

// Turns a stored std::string into the QString shown in a widget; Utf8Bytes is used for the
// opposite direction.
QString Text(const std::string& text) { return DisplayText(text); }

QLineEdit* Edit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QCheckBox* CheckBox(const char* name, const char* caption, QWidget* parent)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Widgets side by side; the one at stretchy (if any) takes the spare width.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, int stretchy)
{
    // A stretchy of -1 matches no index, so every widget keeps its natural width. For Row({a, b,
    // c}, 2), a and b get stretch 0 and c gets stretch 1.
    auto* row = new QHBoxLayout;
    int i = 0;
    for (QWidget* widget : widgets) row->addWidget(widget, i++ == stretchy ? 1 : 0);
    return row;
}

// A number typed into an edit, within [low, high]; false otherwise.
bool NumberIn(const QLineEdit* edit, int32_t low, int32_t high, int32_t& value)
{
    // The range check runs only after the text parses. Both bounds are inclusive: for the port,
    // 65535 passes and 65536 fails.
    return TryStrToInt(Utf8Bytes(edit->text()), value) && value >= low && value <= high;
}

}  // namespace

// IsNew is fixed here from the name passed in, and it decides between loading and creating for the
// dialog's whole life.
TfrmServerProperties::TfrmServerProperties(const std::string& accountName, QWidget* parent)
    : QDialog(parent), Account(accountName), IsNew(accountName.empty())
{
    setObjectName(QStringLiteral("frmServerProperties"));
    setWindowTitle(QString::fromLatin1(Caption));

    lblHeading = new QLabel(QString::fromLatin1(Caption), this);
    QFont heading = lblHeading->font();
    heading.setBold(true);
    // A factor of 10/8 enlarges the heading by a quarter, so an 8-point font becomes 10 points.
    heading.setPointSizeF(heading.pointSizeF() * 10 / 8);
    lblHeading->setFont(heading);

    edtServerName = Edit("edtServerName", this);
    auto* nameRow = new QFormLayout;
    nameRow->addRow(QStringLiteral("Server name"), edtServerName);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->addTab(ServerSettingsPage(), QStringLiteral("Server settings"));
    PageControl->addTab(AbbreviationsPage(), QStringLiteral("Group name abbreviations"));

    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // OK starts as the default button, so Enter presses it. PageControlEnter and PageControlExit
    // hand this role over to Add and take it back.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // OK goes through btnOKClick, which validates and saves before it accepts. Cancel rejects at
    // once, and done() still runs in that case.
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Each change to the name edit re-evaluates the OK rule.
    connect(edtServerName, &QLineEdit::textChanged, this, [this] { edtServerNameChange(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblHeading);
    layout->addLayout(nameRow);
    layout->addWidget(PageControl, 1);
    auto* buttons = Row({btnOK, btnCancel}, -1);
    // The stretch inserted at index 0 pushes both buttons to the right edge.
    buttons->insertStretch(0, 1);
    layout->addLayout(buttons);

    // FormCreate: the first page, the list's column widths.
    PageControl->setCurrentIndex(0);
    // lstAbbreviations only exists after AbbreviationsPage has run during addTab, so this call
    // must come after the tabs are built.
    LoadListViewWidths(lstAbbreviations, QString::fromLatin1(WidthsSection));
    // FocusMoved runs on every focus change anywhere in the application. The handle is kept so the
    // destructor can cut this connection before the children go.
    FocusWatch = connect(qApp, &QApplication::focusChanged, this,
                         [this](QWidget*, QWidget* now) { FocusMoved(now); });
    connect(&ConnectionTestTimer, &QTimer::timeout, this, [this] { ConnectionTestTick(); });

    // Loading happens after every widget has been built and connected, so the setText calls below
    // also fire the page handlers. A new account loads nothing, which leaves its pattern list
    // empty.
    if (!IsNew) LoadAccount(*OpenServerSettings(Account));
    // Called explicitly because the default texts were set before their textChanged connections
    // existed. A new account would otherwise show OK in its initial enabled state.
    edtServerNameChange();
    // QSlider::setValue emits nothing when the value does not change. Without this call,
    // lblTimeout would stay blank whenever the loaded value equals the default.
    TimeoutBarChange();
    setMinimumWidth(MinimumWidth);
    resize(sizeHint());
}

// The children are destroyed before the window's QObject part, and each
// takes its focus along: the watch must not call back into a window that is
// half gone.
TfrmServerProperties::~TfrmServerProperties()
{
    disconnect(FocusWatch);
}

std::string TfrmServerProperties::AccountName() const
{
    // For a new account the name is read from the edit on every call. This still holds after
    // SaveAccount, because IsNew never changes.
    return IsNew ? Utf8Bytes(edtServerName->text()) : Account;
}

QWidget* TfrmServerProperties::ServerSettingsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // ServerRows parents its widgets on the page directly. IdentityBox and LoginRows return
    // parentless widgets, which are reparented once they are added to the layout.
    layout->addLayout(ServerRows(page));
    layout->addWidget(IdentityBox());
    layout->addWidget(LoginRows());
    layout->addStretch(1);
    // These connections come after ServerRows has filled the port and limit edits, so those
    // initial texts do not run the OK rule; the constructor runs it instead.
    for (QLineEdit* edit : {edtAddress, edtPort, edtDownloadLimit})
        connect(edit, &QLineEdit::textChanged, this, [this] { edtServerNameChange(); });
    connect(TimeoutBar, &QSlider::valueChanged, this, [this] { TimeoutBarChange(); });
    // toggled fires on setChecked as well as on clicks, which is why LoadAccount fixes TLS before
    // it writes the port.
    connect(chkUseTLS, &QCheckBox::toggled, this, [this] { chkUseTLSClick(); });
    return page;
}

// Address and port, TLS, compression, the download limit and the time-out,
// at their designed values.
QLayout* TfrmServerProperties::ServerRows(QWidget* page)
{
    edtAddress = Edit("edtAddress", page);
    edtPort = Edit("edtPort", page);
    edtPort->setText(QString::number(AccountKeys::DefaultPort));
    // Wide enough for seven zeros plus 12 pixels of frame.
    edtPort->setMaximumWidth(edtPort->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    chkUseTLS = CheckBox("chkUseTLS", "Use TLS (NNTPS)", page);
    chkCompression = CheckBox("chkCompression", "Compress the connection when the server offers it", page);
    chkCompression->setChecked(true);
    chkFetchLimit = CheckBox("chkFetchLimit", "Fetch", page);
    chkFetchLimit->setChecked(true);
    edtDownloadLimit = Edit("edtDownloadLimit", page);
    edtDownloadLimit->setText(QString::number(AccountKeys::DefaultDownloadLimit));
    // Made 12 pixels wider than the port edit, so it depends on the port's width being set first.
    edtDownloadLimit->setMaximumWidth(edtPort->maximumWidth() + 12);
    TimeoutBar = new QSlider(Qt::Horizontal, page);
    TimeoutBar->setObjectName(QStringLiteral("TimeoutBar"));
    // The range is set before the value. QSlider clamps setValue to its current range, which
    // starts at 0–99, so the other order could cut the default short.
    TimeoutBar->setRange(TimeoutMin, TimeoutMax);
    TimeoutBar->setSingleStep(1);
    TimeoutBar->setValue(AccountKeys::DialogTimeoutDefault);
    lblTimeout = new QLabel(page);
    lblTimeout->setObjectName(QStringLiteral("lblTimeout"));
    // Wide enough for the longest text the label can hold, that of TimeoutMax, so the slider does
    // not shift as the number changes.
    lblTimeout->setMinimumWidth(lblTimeout->fontMetrics().horizontalAdvance(QStringLiteral("120 seconds")));
    spnConnections = new QSpinBox(page);
    spnConnections->setObjectName(QStringLiteral("spnConnections"));
    // QSpinBox clamps any value outside these bounds, including a stored count loaded later.
    spnConnections->setRange(AccountKeys::MinConnections, AccountKeys::MaxConnections);
    spnConnections->setValue(AccountKeys::DefaultConnections);
    spnConnections->setToolTip(QStringLiteral("How many connections a series download may open at once"));

    auto* form = new QFormLayout;
    // Index 0 gives the address the spare width; the port label and the port edit keep their
    // natural sizes.
    form->addRow(QStringLiteral("Address"), Row({edtAddress, new QLabel(QStringLiteral("Port"), page), edtPort}, 0));
    form->addRow(QString(), chkUseTLS);
    form->addRow(QString(), chkCompression);
    // Index 2 gives the spare width to the trailing label, so the checkbox and the limit edit stay
    // compact.
    form->addRow(QString(), Row({chkFetchLimit, edtDownloadLimit,
                                 new QLabel(QStringLiteral("maximum new headers in group"), page)}, 2));
    form->addRow(QStringLiteral("Timeout"), Row({TimeoutBar, lblTimeout}, 0));
    // A count of one or two digits: the box keeps its own width.
    auto* connectionsRow = Row({spnConnections}, -1);
    connectionsRow->addStretch(1);
    form->addRow(QStringLiteral("Connections:"), connectionsRow);
    return form;
}

QWidget* TfrmServerProperties::IdentityBox()
{
    auto* box = new QGroupBox(QStringLiteral("  Identity  "));
    edtName = Edit("edtName", box);
    edtEmail = Edit("edtEmail", box);
    auto* form = new QFormLayout(box);
    form->addRow(QStringLiteral("Name"), edtName);
    form->addRow(QStringLiteral("Email"), edtEmail);
    // The OK rule needs only one of name and email, so both edits feed it.
    for (QLineEdit* edit : {edtName, edtEmail})
        connect(edit, &QLineEdit::textChanged, this, [this] { edtServerNameChange(); });
    return box;
}

QWidget* TfrmServerProperties::LoginRows()
{
    auto* rows = new QWidget;
    chkAuth = CheckBox("chkAuth", "This server needs authentication", rows);
    edtUserName = Edit("edtUserName", rows);
    edtPassword = Edit("edtPassword", rows);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // '*'
    // textEdited fires only on user input, never on the setText in LoadPassword. Nothing shown
    // resets the flag, so typing and then clearing the field counts as typing an empty password.
    connect(edtPassword, &QLineEdit::textEdited, this, [this] { PasswordTyped = true; });
    btnTestConnection = new QPushButton(QStringLiteral("Test connection"), rows);
    btnTestConnection->setObjectName(QStringLiteral("btnTestConnection"));
    // With auto-default off, Enter in a field never presses this button; OK keeps that role.
    btnTestConnection->setAutoDefault(false);
    connect(btnTestConnection, &QPushButton::clicked, this, [this] { btnTestConnectionClick(); });
    lblTestResult = new QLabel(rows);
    lblTestResult->setObjectName(QStringLiteral("lblTestResult"));
    lblTestResult->setWordWrap(true);
    // Selectable so the user can copy an error message out of the result.
    lblTestResult->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Username"), edtUserName);
    form->addRow(QStringLiteral("Password"), edtPassword);
    // Room for a result of three lines, so the page never squeezes or clips it.
    lblTestResult->setMinimumHeight(lblTestResult->fontMetrics().lineSpacing() * ResultLines);
    // Top alignment keeps a one-line result at the top of the three-line space.
    lblTestResult->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* layout = new QVBoxLayout(rows);
    // Zero margins keep these rows flush with the other rows of the page.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chkAuth);
    layout->addLayout(form);
    layout->addWidget(btnTestConnection, 0, Qt::AlignLeft);
    layout->addWidget(lblTestResult);
    return rows;
}

// ---- Loading

void TfrmServerProperties::LoadAccount(const cAccountSettings& settings)
{
    edtServerName->setText(Text(Account));
    // The name of an existing account cannot be changed here; AccountName returns Account for it
    // in any case.
    edtServerName->setEnabled(false);
    edtAddress->setText(Text(settings.Server()));
    chkUseTLS->setChecked(settings.UseTLS());  // before the port, which it would switch
    chkCompression->setChecked(settings.Compression());
    edtPort->setText(QString::number(settings.Port()));
    chkFetchLimit->setChecked(settings.DownloadLimitExists());
    // The limit is loaded even when fetching is unlimited, so the number survives the round trip.
    edtDownloadLimit->setText(QString::number(settings.DownloadLimit()));
    TimeoutBar->setValue(settings.TimeoutForDialog());
    spnConnections->setValue(settings.Connections());
    edtName->setText(Text(settings.Name()));
    edtEmail->setText(Text(settings.Email()));
    chkAuth->setChecked(settings.AuthNeeded());
    edtUserName->setText(Text(settings.UserName()));
    LoadPassword(settings);
    // The pattern choices are filled before the rows are appended. Rows are appended in their
    // stored order, which is the order set with the move buttons.
    FillPatternList();
    for (const cAbbreviation& a : settings.Abbreviations())
        new QTreeWidgetItem(lstAbbreviations, {Text(a.Pattern), Text(a.ShortForm)});
}

// A password that cannot be opened (the key file is gone) stays stored as
// it is unless the user types a new one.
void TfrmServerProperties::LoadPassword(const cAccountSettings& settings)
{
    std::string password;
    // On success the password is shown as plain text in the masked edit. On failure the edit stays
    // empty, so its placeholder is visible.
    if (settings.ReadPassword(password)) {
        edtPassword->setText(Text(password));
        return;
    }
    // WriteSettings checks this flag together with PasswordTyped to decide whether to skip writing
    // the password.
    PasswordUnreadable = true;
    edtPassword->setPlaceholderText(QStringLiteral("(kept; type to replace)"));
    // The tooltip carries the reason from LastError.
    edtPassword->setToolTip(QStringLiteral("The stored password cannot be read: ") +
                            Text(settings.LastError()) +
                            QStringLiteral(". It is kept unless you type a new one."));
}

// ---- The first page

// The OK rule, checked whenever an edit of the first page changes.
void TfrmServerProperties::edtServerNameChange()
{
    const auto filled = [](const QLineEdit* e) { return !e->text().isEmpty(); };
    // Only presence is checked here. For example, a port of "0" enables OK, but CheckFields later
    // refuses it. A name of "news" with an address, a port, a limit and only an email filled in is
    // enough.
    btnOK->setEnabled(filled(edtServerName) && filled(edtAddress) && filled(edtPort) &&
                      filled(edtDownloadLimit) && (filled(edtName) || filled(edtEmail)));
}

void TfrmServerProperties::TimeoutBarChange()
{
    // A value of 45 shows as "45 seconds".
    lblTimeout->setText(QString::number(TimeoutBar->value()) + QStringLiteral(" seconds"));
}

// The port follows TLS while it is still the default of the other choice.
void TfrmServerProperties::chkUseTLSClick()
{
    // Turning TLS on maps DefaultPort to 563, and turning it off maps 563 back to DefaultPort. A
    // port the user chose, such as 8119, matches neither value and stays as it is.
    const QString from = QString::number(chkUseTLS->isChecked() ? AccountKeys::DefaultPort : TlsPort);
    const QString to = QString::number(chkUseTLS->isChecked() ? TlsPort : AccountKeys::DefaultPort);
    if (edtPort->text() == from) edtPort->setText(to);
}

void TfrmServerProperties::btnOKClick()
{
    int32_t port = 0, limit = 0;
    // Validation comes before any write. Any refusal or failed save returns here and leaves the
    // dialog open with its input intact.
    if (!CheckFields(port, limit) || !SaveAccount(port, limit)) return;
    // The offer comes only after the save, so the queued task finds the account already on disk.
    if (IsNew && OfferGroupsListOnOK) OfferGroupsList();
    accept();
}

// Refuses what cannot be stored, with a message; nothing is written then.
bool TfrmServerProperties::CheckFields(int32_t& port, int32_t& limit)
{
    if (IsNew) {
        // An empty string means the name is acceptable. Only new accounts are checked, because an
        // existing name cannot be edited.
        const std::string problem = NewAccountNameProblem(Utf8Bytes(edtServerName->text()));
        if (!problem.empty()) return Refuse(problem, edtServerName);
    }
    if (!NumberIn(edtPort, 1, MaxPort, port))
        return Refuse("The port must be a number from 1 to 65535.", edtPort);
    // The limit is checked even when chkFetchLimit is off, because WriteSettings stores it in
    // either case.
    if (!NumberIn(edtDownloadLimit, 1, INT32_MAX, limit))
        return Refuse("The download limit must be a whole number from 1 to 2147483647.",
                      edtDownloadLimit);
    return true;
}

// Shows why the input is refused and puts the focus where it can be mended.
bool TfrmServerProperties::Refuse(const std::string& text, QWidget* field)
{
    Platform().ShowMessage(text, Caption, MsgIcon::Warning, MsgButtons::OK);
    // The tab that holds the field is shown first, so the field is visible when it takes the
    // focus. edtServerName lies on neither tab, so for it only the focus moves.
    if (auto* page = PageControl->widget(0); page->isAncestorOf(field)) PageControl->setCurrentWidget(page);
    else if (PageControl->widget(1)->isAncestorOf(field)) PageControl->setCurrentIndex(1);
    field->setFocus();
    // Always false, so callers can write return Refuse(...).
    return false;
}

// A new account's folder is made first; when the settings cannot be
// written, the folder made for them goes again.
bool TfrmServerProperties::SaveAccount(int32_t port, int32_t limit)
{
    // Account takes its final name before the folder path is derived from it.
    Account = AccountName();
    const std::string dir = RemoveBackslash(ServerDir(Account));
    std::error_code ec;
    // create_directory returns false with ec clear when the folder already exists, hence "it
    // exists". A new account therefore never writes into a folder it did not create.
    if (IsNew && !std::filesystem::create_directory(dir, ec)) {
        ShowFailure("TfrmServerProperties.btnOKClick",
                    "Cannot create the folder " + dir + ": " + (ec ? ec.message() : "it exists"));
        return false;
    }
    auto settings = OpenServerSettings(Account);
    if (WriteSettings(*settings, port, limit)) return true;
    ShowFailure("TfrmServerProperties.btnOKClick", settings->LastError());
    // Removes only a folder that this call created; any error from the removal is ignored.
    if (IsNew) std::filesystem::remove_all(dir, ec);
    return false;
}

bool TfrmServerProperties::WriteSettings(cAccountSettings& s, int32_t port, int32_t limit)
{
    cAbbreviations abbreviations;
    // Rows are stored in their displayed order, with column 0 as the pattern and column 1 as the
    // short form.
    for (int i = 0; i < lstAbbreviations->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = lstAbbreviations->topLevelItem(i);
        abbreviations.push_back({Utf8Bytes(row->text(0)), Utf8Bytes(row->text(1))});
    }
    // For example, when the key file is gone and the user changes only the address, the stored
    // password is left untouched. Typing anything into the field writes it.
    const bool keepPassword = PasswordUnreadable && !PasswordTyped;
    // The && chain stops at the first setter that fails, and SaveAccount then reports that
    // setter's LastError.
    return s.SetServer(Utf8Bytes(edtAddress->text())) && s.SetPort(port) &&
           s.SetUseTLS(chkUseTLS->isChecked()) && s.SetCompression(chkCompression->isChecked()) &&
           s.SetTimeout(TimeoutBar->value()) && s.SetConnections(spnConnections->value()) &&
           s.SetDownloadLimitExists(chkFetchLimit->isChecked()) && s.SetDownloadLimit(limit) &&
           s.SetName(Utf8Bytes(edtName->text())) && s.SetEmail(Utf8Bytes(edtEmail->text())) &&
           s.SetAuthNeeded(chkAuth->isChecked()) && s.SetUserName(Utf8Bytes(edtUserName->text())) &&
           (keepPassword || s.WritePassword(Utf8Bytes(edtPassword->text()))) &&
           s.WriteAbbreviations(abbreviations);
}

void TfrmServerProperties::OfferGroupsList()
{
    // Only Yes queues the fetch; any other answer leaves the account without a groups list.
    if (Platform().ShowMessage("Would you like to download the list of newsgroups for this server?",
                               "Download groups list", MsgIcon::Question,
                               MsgButtons::YesNo) != MsgAnswer::Yes)
        return;
    auto task = std::make_shared<cTask_FetchGroups>();
    task->SetTaskInfo(Account, "(all groups)", false);
    task->AddToQueue();
}

// ---- Closing

// While the pattern inputs have the focus, Escape is theirs, not Cancel's.
void TfrmServerProperties::keyPressEvent(QKeyEvent* event)
{
    // Accepting the event keeps QDialog from turning Escape into reject. Every other key, and
    // Escape outside the pattern inputs, goes to the base class.
    if (event->key() == Qt::Key_Escape && CancelSuspended) return event->accept();
    QDialog::keyPressEvent(event);
}

// FormClose: every way of closing keeps the list's column widths.
void TfrmServerProperties::done(int result)
{
    // The widths are saved before QDialog::done hides the dialog and ends exec.
    SaveListViewWidths(lstAbbreviations, QString::fromLatin1(WidthsSection));
    QDialog::done(result);
}

void TfrmServerProperties::PresetServer(const std::string& address, int port)
{
    edtAddress->setText(Text(address));
    // A port of 0 leaves the port edit unchanged. Either setText also re-runs the OK rule.
    if (port) edtPort->setText(QString::number(port));
}

std::string ShowServerProperties(QWidget* parent, const std::string& accountName,
                                 bool offerGroupsList)
{
    // The dialog lives on the stack, so AccountName can still read the typed name after exec
    // returns.
    TfrmServerProperties dialog(accountName, parent);
    if (!offerGroupsList) dialog.SkipGroupsListOffer();
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.AccountName();
}
