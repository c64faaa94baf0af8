#pragma once
// Printing an article: a header block (subject, sender, date, newsgroups,
// message id, the follow-up line, one line per attachment), an empty line
// and the body, word-wrapped, with the margins and font of "Options.ini"
// section "Printing". The print dialog lets the user pick any printer or a
// PDF file.

class QPrinter;
class QWidget;
struct cMessage;

// Asks for a printer with the print dialog, then prints; nothing happens
// when the user cancels. A margin that is not a decimal number of the
// user's locale stops it with a message and prints nothing.
void PrintMessage(const cMessage& message, QWidget* parent);
// Prints on a printer set up by the caller (tests print to a PDF file).
// False, with the message shown, when a margin setting cannot be read.
bool PrintMessageTo(const cMessage& message, QPrinter& printer);
