// The server properties' "Test connection": the fields as they stand are
// tried on a thread of the test's own; the window polls for the outcome, so
// it never waits on the network, and the button stays disabled meanwhile.

#include "windows/unitServerProperties.h"

#include "model/unitUtils.h"
#include "tasks/unitConnectionTest.h"
#include "uikit/unitDisplayText.h"
#include "uikit/unitQtStrings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

namespace {
constexpr int PollMs = 50;
}

void TfrmServerProperties::btnTestConnectionClick()
{
    cConnectionTestSettings s;
    s.Server = Utf8Bytes(edtAddress->text());
    s.UseTLS = chkUseTLS->isChecked();
    s.TimeoutSeconds = TimeoutBar->value();
    s.AuthNeeded = chkAuth->isChecked();
    s.UserName = Utf8Bytes(edtUserName->text());
    s.Password = Utf8Bytes(edtPassword->text());
    QString refusal;
    if (s.Server.empty()) refusal = QStringLiteral("Type the server's address first.");
    else if (!TryStrToInt(Utf8Bytes(edtPort->text()), s.Port) || s.Port < 1 || s.Port > 65535)
        refusal = QStringLiteral("The port must be a number from 1 to 65535.");
    else if (s.AuthNeeded && PasswordUnreadable && !PasswordTyped)
        refusal = QStringLiteral("The stored password cannot be read; type it to test the login.");
    if (!refusal.isEmpty()) return lblTestResult->setText(refusal);

    btnTestConnection->setEnabled(false);
    lblTestResult->setText(QStringLiteral("Testing the connection..."));
    ConnectionTest = std::make_unique<cConnectionTest>(s);
    ConnectionTestTimer.start(PollMs);
}

void TfrmServerProperties::ConnectionTestTick()
{
    if (!ConnectionTest || !ConnectionTest->Finished()) return;
    ConnectionTestTimer.stop();
    const cConnectionTestResult result = ConnectionTest->Result();
    ConnectionTest.reset();
    lblTestResult->setText(DisplayText(result.Text));
    btnTestConnection->setEnabled(true);
}
