#pragma once
// TfrmServerProperties: creates an account or edits its settings file: the
// server, port, TLS, compression, time-out and download limit, the
// identity, the login and the group name abbreviations. A "Test connection"
// button tries the fields as they stand on a thread of its own. Bad input (a
// name that is not a plain folder name or is taken, a port or limit out of
// range, a pattern the settings file cannot hold) is refused with a message
// and nothing is written; a stored password the dialog cannot read back is
// kept unless the user types a new one.

#include <QDialog>
#include <QTimer>

#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class cAccountSettings;
class cConnectionTest;

class TfrmServerProperties : public QDialog {
    Q_OBJECT
public:
    // An empty name opens the dialog for a new account.
    explicit TfrmServerProperties(const std::string& accountName, QWidget* parent = nullptr);
    ~TfrmServerProperties() override;

    // The account's name; for a new account the one typed.
    std::string AccountName() const;
    // "&OK" on a new account no longer offers to fetch its groups list
    // (the caller goes on to the subscriptions, which offer it).
    void SkipGroupsListOffer() { OfferGroupsListOnOK = false; }
    // A new account's address and port as a link named them (port 0 keeps
    // the default).
    void PresetServer(const std::string& address, int port);

public slots:
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Building (unitServerProperties.cpp and _Abbreviations.cpp).
    QWidget* ServerSettingsPage();
    QLayout* ServerRows(QWidget* page);
    QWidget* IdentityBox();
    QWidget* LoginRows();
    QWidget* AbbreviationsPage();
    QWidget* PatternInputs();
    QWidget* AbbreviationList();

    // Loading an existing account.
    void LoadAccount(const cAccountSettings& settings);
    void LoadPassword(const cAccountSettings& settings);
    void FillPatternList();

    // Handlers of the first page.
    void edtServerNameChange();
    void TimeoutBarChange();
    void chkUseTLSClick();
    void btnOKClick();
    bool CheckFields(int32_t& port, int32_t& limit);
    bool SaveAccount(int32_t port, int32_t limit);
    bool WriteSettings(cAccountSettings& settings, int32_t port, int32_t limit);
    void OfferGroupsList();

    // The connection test (unitServerProperties_Connection.cpp).
    void btnTestConnectionClick();
    void ConnectionTestTick();

    // Handlers of the abbreviations page.
    void cboPatternsChange();
    void edtShorternedNameChange();
    void btnAddShorternedNameClick();
    void lstAbbreviationsDblClick();
    void btnMoveUpClick(int step);
    void PageControlEnter();
    void PageControlExit();
    void FocusMoved(QWidget* now);
    bool Refuse(const std::string& text, QWidget* field);

    std::string Account;
    bool IsNew = false;
    bool OfferGroupsListOnOK = true;
    bool PasswordUnreadable = false;
    bool PasswordTyped = false;
    bool CancelSuspended = false;
    QMetaObject::Connection FocusWatch;
    std::unique_ptr<cConnectionTest> ConnectionTest;
    QTimer ConnectionTestTimer;

    QLabel* lblHeading = nullptr;
    QLineEdit* edtServerName = nullptr;
    QTabWidget* PageControl = nullptr;
    QLineEdit* edtAddress = nullptr;
    QLineEdit* edtPort = nullptr;
    QCheckBox* chkUseTLS = nullptr;
    QCheckBox* chkCompression = nullptr;
    QCheckBox* chkFetchLimit = nullptr;
    QLineEdit* edtDownloadLimit = nullptr;
    QSlider* TimeoutBar = nullptr;
    QLabel* lblTimeout = nullptr;
    QSpinBox* spnConnections = nullptr;
    QLineEdit* edtName = nullptr;
    QLineEdit* edtEmail = nullptr;
    QCheckBox* chkAuth = nullptr;
    QLineEdit* edtUserName = nullptr;
    QLineEdit* edtPassword = nullptr;
    QPushButton* btnTestConnection = nullptr;
    QLabel* lblTestResult = nullptr;
    QComboBox* cboPatterns = nullptr;
    QLineEdit* edtShorternedName = nullptr;
    QPushButton* btnAddShorternedName = nullptr;
    QTreeWidget* lstAbbreviations = nullptr;
    QToolButton* btnMoveUp = nullptr;
    QToolButton* btnMoveDown = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

// Opens the dialog modally for the account, or for a new account when the
// name is empty. Returns the account's name after "&OK", so the caller can
// add or refresh its folder tree node; empty when cancelled.
std::string ShowServerProperties(QWidget* parent, const std::string& accountName,
                                 bool offerGroupsList = true);
