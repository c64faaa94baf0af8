// The main window's "Options" command: the options dialog, and every open
// window taking the values it wrote at once.

#include "ui/unitMain.h"

#include "compose/unitCompose.h"
#include "compose/unitSignature.h"
#include "ui/unitMessageFrame.h"
#include "windows/unitOptions.h"

#include <QAction>
#include <QApplication>
#include <QStyle>

void TfrmMain::CreateOptionsActions()
{
    actOptions = NewAction("actOptions", "&Options", Qt::CTRL | Qt::Key_O);
    actOptions->setToolTip(QStringLiteral("Options"));
    actOptions->setIcon(QIcon::fromTheme(QStringLiteral("preferences-system"),
                                         QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
    connect(actOptions, &QAction::triggered, this, &TfrmMain::ShowOptions);
}

// Made for each use and freed when it closes.
void TfrmMain::ShowOptions()
{
    cOptionsHooks hooks;
    hooks.EditSignature = [](QWidget* parent) { EditSignature(parent); };
    hooks.Apply = [this] { ApplyOptions(); };
    TfrmOptions dialog(std::move(hooks), this);
    dialog.exec();
}

void TfrmMain::ApplyOptions()
{
    ApplyInterfaceFont();
    MessageFrame->ApplySettings();
    ApplyMessageFontToComposeWindows();
    ReshowFocusedMessage();
}

// Only a message already on screen is shown again, from what is stored: a
// row whose body is missing is neither fetched nor marked read here.
void TfrmMain::ReshowFocusedMessage()
{
    cMessage* msg = FocusedMessage();
    if (!MessageFrame->Shown() || !msg || !msg->HasBody) return;
    MessageFrame->ClearView(true);
    ShowSelectedMessage();
}
