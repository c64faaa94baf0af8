#pragma once
// TfrmMessageProperties: subject, sender, date, message id, size and every
// header line of a message, read-only.

class QWidget;
struct cMessage;

// Fills the window from the message and shows it modally.
void ShowMessageProperties(const cMessage& message, QWidget* parent);
