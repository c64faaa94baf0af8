#pragma once
// TfrmAbout: the small modal box with the program's name, its subtitle, the
// version and a link to the home page.

#include <QDialog>

class QLabel;
class QPushButton;

// The address the about box links to.
inline constexpr const char* HomePageAddress = "https://tidora.example.org/";

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);

private:
    QLabel* lblHomePage = nullptr;
    QPushButton* btnClose = nullptr;
};

// Creates the about box, shows it modally and frees it.
void ShowAbout(QWidget* parent = nullptr);
