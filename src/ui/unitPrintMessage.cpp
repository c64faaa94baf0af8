/*
 * Prints one article. The four margins are read from the options and converted from centimetres to
 * millimetres. The lines are built from the header fields, the attachment names and the body, and
 * cPagePrinter wraps each line to the printable width and draws it, starting a new page when the
 * next line would not fit. The margins are set on the printer before painting starts, because the
 * printable area, and so the wrap width, comes from them.
 */
#include "ui/unitPrintMessage.h"

#include "config/unitOptionChecks.h"
#include "config/unitOptionKeys.h"
#include "model/unitArticle.h"
#include "model/unitDateFormat.h"
#include "model/unitUtils.h"
#include "platform/unitPlatform.h"
#include "uikit/unitDisplayText.h"
#include "uikit/unitUiState.h"

#include <QFont>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>
#include <QTextLayout>

#include <optional>

namespace {

struct cPrintMargins {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;  // millimetres
};

// A margin text as a decimal number of the user's locale, in centimetres
// (the dot is taken too: the default "1.00" is written with one).
std::optional<double> ParseCentimetres(const std::string& text)
{
    return ::ParseCentimetres(text, Platform().Locale().DecimalSeparator);
}

// False, with the conversion error shown, when a margin is no number.
bool ReadMargins(cPrintMargins& margins)
{
    // The margins are checked in this order, and the first one that fails to parse stops the loop.
    const std::pair<const cTextOption*, double*> keys[] = {
        {&OptionKeys::TopMargin, &margins.Top},
        {&OptionKeys::LeftMargin, &margins.Left},
        {&OptionKeys::RightMargin, &margins.Right},
        {&OptionKeys::BottomMargin, &margins.Bottom},
    };
    for (const auto& [key, millimetres] : keys) {
        const std::string text = key->Read();
        // A text of "1.00" parses as 1.0 centimetres and is stored as 10 millimetres, the unit
        // later given to setPageMargins.
        const std::optional<double> centimetres = ParseCentimetres(text);
        if (!centimetres) {
            Platform().ShowMessage("'" + text + "' is not a valid floating point value (\"" + key->Section +
                                       "\", \"" + key->Key + "\")",
                                   "Error", MsgIcon::Error, MsgButtons::OK);
            return false;
        }
        *millimetres = *centimetres * 10;
    }
    return true;
}

// The custom printing font is used only when its option is on; otherwise the font of the message
// font section is loaded.
QFont PrintingFont()
{
    QFont font;
    LoadFont(font, QString::fromLatin1(OptionKeys::PrintingUseCustomFont.Read() ? OptionKeys::PrintingFontSection
                                                                              : OptionKeys::MsgFontSection));
    return font;
}

// The part after the last '/', so "files/a.jpg" shows as "a.jpg"; a name without any '/' is kept
// whole.
QString BareFileName(const std::string& name)
{
    const size_t slash = name.rfind('/');
    return DisplayText(slash == std::string::npos ? name : name.substr(slash + 1));
}

QStringList PrintedLines(const cMessage& message)
{
    QStringList lines;
    auto header = [&](const char* caption, const std::string& value) {
        lines << QString::fromLatin1(caption) + DisplayText(value);
    };
    header("Subject: ", message.Subject);
    header("From: ", message.From);
    header("Date: ", FormatShortDateLongTime(message.Date));
    header("Newsgroups: ", message.Newsgroups);
    header("Message-ID: ", message.MessageID);
    if (!message.FollowupTo.empty()) header("Reply-To: ", message.FollowupTo);
    // Attachment lines are printed only when the flag is exactly 1 and the list is loaded.
    if (message.HasAttachments == 1 && message.Attachments) {
        const int count = int(message.Attachments->size());
        for (int i = 0; i < count; ++i)
            lines << QStringLiteral("Attachment %1 of %2: ").arg(i + 1).arg(count) +
                         BareFileName(GetAttachmentName(&message, i));
    }
    // An empty line separates the header block from the body; a body that is not loaded adds
    // nothing.
    lines << QString();
    if (message.Body)
        for (const std::string& line : *message.Body) lines << DisplayText(line);
    return lines;
}

// Lays the lines out word-wrapped to the page width, page after page.
class cPagePrinter {
public:
    // Binding the font to the printer makes its metrics use the printer's resolution; Area is the
    // printable size inside the margins, fixed for the whole print.
    cPagePrinter(QPrinter& printer, QPainter& painter, const QFont& font)
        : Printer(printer), Painter(painter), Font(font, &printer),
          Area(printer.pageRect(QPrinter::DevicePixel).size())
    {
        Painter.setFont(Font);
    }

    void Write(const QString& text)
    {
        QTextLayout layout(text, Font, &Printer);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        // The lines are stacked inside the layout first; Draw then moves each one to the current
        // page position.
        qreal height = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(Area.width());
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) Draw(layout.lineAt(i));
    }

private:
    void Draw(const QTextLine& line)
    {
        // A new page starts only after something is on this one, so a line taller than the page is
        // drawn once instead of opening empty pages forever.
        if (Y > 0 && Y + line.height() > Area.height()) {
            Printer.newPage();
            Y = 0;
        }
        // line.y() is the line's place inside its layout; with y 20 and Y 300 the offset is 280,
        // so the line lands at 300.
        line.draw(&Painter, QPointF(0, Y - line.y()));
        Y += line.height();
    }

    QPrinter& Printer;
    QPainter& Painter;
    QFont Font;
    QSizeF Area;
    qreal Y = 0;
};

}

// The margins are read before the dialog, so a bad value stops the print before a printer is
// chosen.
void PrintMessage(const cMessage& message, QWidget* parent)
{
    cPrintMargins margins;
    if (!ReadMargins(margins)) return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) return;
    PrintMessageTo(message, printer);
}

bool PrintMessageTo(const cMessage& message, QPrinter& printer)
{
    cPrintMargins margins;
    if (!ReadMargins(margins)) return false;
    printer.setDocName(DisplayText(message.Subject));
    printer.setFullPage(false);
    if (!printer.setPageMargins(QMarginsF(margins.Left, margins.Top, margins.Right, margins.Bottom),
                                QPageLayout::Millimeter)) {
        ShowFailure("PrintMessage", "The margins do not fit on the page.");
        return false;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        ShowFailure("PrintMessage", "The printer could not be started.");
        return false;
    }
    cPagePrinter pages(printer, painter, PrintingFont());
    for (const QString& line : PrintedLines(message)) pages.Write(line);
    return painter.end();
}
