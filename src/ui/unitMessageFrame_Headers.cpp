/*
 * Builds the header strip at the top of the viewer pane: an enlarged bold subject across the top
 * row, a 32-pixel read icon at the left of the two rows below, and "From:" and "Date:" captions
 * beside the sender and date labels. The sender label acts as a link: the frame filters its
 * events, and a left-button release calls MailToSender for the shown message. The separator above
 * the strip starts hidden and follows SetTopLineVisible.
 */
#include "ui/unitMessageFrame.h"

#include "model/unitLinks.h"
#include "model/unitUtils.h"
#include "ui/unitMessageFrame_Internal.h"
#include "uikit/unitElidedText.h"
#include "uikit/unitIcons.h"
#include "uikit/unitOpenFile.h"
#include "uikit/unitQtStrings.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>

using MessageFrame::Text;

void TfraMessageFrame::CreateHeaderStrip()
{
    TopLine = new QFrame(this);
    TopLine->setObjectName(Text("TopLine"));
    TopLine->setFrameShape(QFrame::HLine);
    TopLine->setFrameShadow(QFrame::Sunken);
    // Shown only while the message pane is zoomed.
    TopLine->hide();

    pnlHeaders = new QFrame(this);
    pnlHeaders->setObjectName(Text("pnlHeaders"));
    // Fixed at 56 pixels, enough for the subject row and the two header rows.
    pnlHeaders->setFixedHeight(56);
    pnlHeaders->setAutoFillBackground(true);
    // The bottom edge of the strip is its bevel line.
    pnlHeaders->setFrameShape(QFrame::StyledPanel);
    pnlHeaders->setFrameShadow(QFrame::Plain);
    auto* grid = new QGridLayout(pnlHeaders);
    grid->setContentsMargins(6, 2, 6, 3);
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(0);

    // Long subjects and senders end in "..." within the strip, in full as a tooltip.
    lblSubject = new cElidedLabel(pnlHeaders);
    lblSubject->setObjectName(Text("lblSubject"));
    QFont subjectFont = lblSubject->font();
    subjectFont.setPointSize(subjectFont.pointSize() + 2);
    subjectFont.setBold(true);
    lblSubject->setFont(subjectFont);
    // The subject spans columns 0 to 2 of row 0.
    grid->addWidget(lblSubject, 0, 0, 1, 3);

    auto* Image1 = new QLabel(pnlHeaders);
    Image1->setPixmap(ImageIcon(imgRead).pixmap(32, 32));
    Image1->setFixedSize(32, 32);
    // The icon spans rows 1 and 2 of column 0.
    grid->addWidget(Image1, 1, 0, 2, 1, Qt::AlignTop);

    auto caption = [this](const char* text) {
        auto* label = new QLabel(Text(text), pnlHeaders);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setMinimumWidth(32);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        return label;
    };
    grid->addWidget(caption("From:"), 1, 1);
    grid->addWidget(caption("Date:"), 2, 1);

    lblFrom = new cElidedLabel(pnlHeaders);
    lblFrom->setObjectName(Text("lblFrom"));
    lblFrom->setCursor(Qt::PointingHandCursor);
    QFont link = lblFrom->font();
    link.setUnderline(true);
    lblFrom->setFont(link);
    lblFrom->installEventFilter(this);
    grid->addWidget(lblFrom, 1, 2);

    lblDateTime = new QLabel(pnlHeaders);
    lblDateTime->setObjectName(Text("lblDateTime"));
    // The date's text width is ignored, so a long date never widens the strip.
    lblDateTime->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    grid->addWidget(lblDateTime, 2, 2);
    // Column 2 takes all the spare width.
    grid->setColumnStretch(2, 1);
}

void TfraMessageFrame::SetTopLineVisible(bool visible)
{
    TopLine->setVisible(visible);
}

void TfraMessageFrame::MailToSender()
{
    if (!FMessage) return;
    const std::string target = MailtoLink(FMessage->From);
    // When MailtoLink gives an empty string nothing is opened.
    if (!target.empty()) OpenLinkReported(target);
}

bool TfraMessageFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release counts; returning true keeps the label from handling it.
    if (watched == lblFrom && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        MailToSender();  // lblFromClick
        return true;
    }
    // Every other event goes on as usual.
    return QWidget::eventFilter(watched, event);
}
