#pragma once
// Checks the small dialog windows share: how they close, and the size
// (never the position) they keep in the options file.

#include "config/unitOptionKeys.h"

#include <QDialog>
#include <QPushButton>
#include <QSize>
#include <QTest>
#include <QTimer>

// "&Close" is the default button and ends the window as accepted; Escape
// ends it as rejected.
inline void CheckCloseIsDefaultAndEnds(QDialog& window)
{
    auto* close = window.findChild<QPushButton*>(QStringLiteral("btnClose"));
    QCOMPARE(close->text(), QStringLiteral("&Close"));
    QVERIFY(close->isDefault());
    QTimer::singleShot(0, close, [close] { QTest::mouseClick(close, Qt::LeftButton); });
    QCOMPARE(window.exec(), int(QDialog::Accepted));
    QTimer::singleShot(0, &window, [&window] { QTest::keyClick(&window, Qt::Key_Escape); });
    QCOMPARE(window.exec(), int(QDialog::Rejected));
}

// The window opens at its design size, the options file keeps the size it
// closes with under its section but never its position, and the next one
// opens at that size. open() makes a new window, held by a std::unique_ptr.
template <typename tOpen>
void CheckSizeKeptButNotPosition(const tOpen& open, const char* section, QSize designSize, QSize newSize)
{
    {
        const auto window = open();
        QCOMPARE(window->size(), designSize);
        window->show();
        window->resize(newSize);
        window->close();
    }
    const auto ini = OptionsFile();
    QCOMPARE(ini->ReadInteger(section, "Width", 0), newSize.width());
    QCOMPARE(ini->ReadInteger(section, "Height", 0), newSize.height());
    QCOMPARE(ini->ReadInteger(section, "Left", -1), -1);
    QCOMPARE(ini->ReadInteger(section, "Top", -1), -1);

    const auto again = open();
    QCOMPARE(again->size(), newSize);
}
