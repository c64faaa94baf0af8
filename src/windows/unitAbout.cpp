/*
 * Builds the fixed-size about dialog: the program icon, a title, a subtitle, the version and a
 * clickable home page label in a grid, with a Close button that accepts the dialog. ShowAbout
 * makes the dialog on the stack and runs it modally.
 */
#include "windows/unitAbout.h"

#include "model/unitNewsUtils.h"
#include "platform/unitPlatform.h"
#include "uikit/unitIcons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

namespace {

// The smallest size the dialog takes; sizeHint can only make it larger.
constexpr int DesignWidth = 282;
constexpr int DesignHeight = 146;

// A link in blue, underlined, with the hand cursor; a click opens the
// address with the desktop.
class cLinkLabel : public QLabel {
public:
    cLinkLabel(const QString& address, QWidget* parent) : QLabel(address, parent)
    {
        QFont font = this->font();
        font.setUnderline(true);
        setFont(font);
        QPalette palette = this->palette();
        // A label draws its text in the WindowText role, so the link shows in blue.
        palette.setColor(QPalette::WindowText, Qt::blue);
        setPalette(palette);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Only the left button acts. The address comes from the label's own text, passed on as UTF-8.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // An address the desktop cannot open reports nothing.
        if (event->button() == Qt::LeftButton) Platform().OpenWithShell(text().toUtf8().toStdString());
    }
};

QLabel* StyledLabel(const QString& text, bool bold, bool italic, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(bold);
    font.setItalic(italic);
    label->setFont(font);
    return label;
}

}  // namespace

TfrmAbout::TfrmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About..."));

    auto* imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setPixmap(ProgramIcon().pixmap(32, 32));
    imgIcon->setFixedSize(32, 32);
    auto* lblTitle = StyledLabel(QStringLiteral("Halbrek Tidora"), true, false, this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    auto* lblSubtitle = StyledLabel(QStringLiteral("Newsreader for the masses"), false, true, this);
    lblSubtitle->setObjectName(QStringLiteral("lblSubtitle"));
    auto* lblVersion =
        new QLabel(QStringLiteral("Version %1").arg(QString::fromStdString(VersionText())), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblHomePage = new cLinkLabel(QString::fromLatin1(HomePageAddress), this);
    lblHomePage->setObjectName(QStringLiteral("lblHomePage"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // As the default button, Close also answers the Enter key.
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    // Given the dialog as its parent, the grid becomes the dialog's layout.
    auto* grid = new QGridLayout(this);
    // The icon spans the title and subtitle rows and stays at their top.
    grid->addWidget(imgIcon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(lblTitle, 0, 1);
    grid->addWidget(lblSubtitle, 1, 1);
    grid->addWidget(lblVersion, 2, 1);
    grid->addWidget(lblHomePage, 3, 1);
    // The button spans both columns and sits at the right.
    grid->addWidget(btnClose, 4, 0, 1, 2, Qt::AlignRight);
    grid->setColumnStretch(1, 1);

    // The design size, grown where the desktop's font needs more room;
    // never resizable.
    const QSize hint = sizeHint();
    setFixedSize(qMax(DesignWidth, hint.width()), qMax(DesignHeight, hint.height()));
    // The dialog is centred on its screen's available area; with no screen it stays where Qt puts
    // it.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void ShowAbout(QWidget* parent)
{
    // The dialog lives on the stack and is gone once exec returns.
    TfrmAbout about(parent);
    about.exec();
}
