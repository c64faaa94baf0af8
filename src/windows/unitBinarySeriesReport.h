#pragma once
// TfrmBinarySeriesReport: the part-by-part listing of a binary series (which
// parts were found), with read-only check boxes and a copy to clipboard.

class QWidget;
struct cMessage;

// Fills the report from the series head's parts and shows it modally.
void ShowSeriesReport(const cMessage& message, QWidget* parent);
