#pragma once
// Checks the small dialog windows share: how they close, and the size
// (never the position) they keep in the options file.

#include "config/unitOptionKeys.h"
#include "support/ModalAnswer.h"

#include <QDialog>
#include <QPushButton>
#include <QSize>
#include <QTest>

// "&Close" is the default button and ends the window as accepted; Escape
// ends it as rejected.
inline void CheckCloseIsDefaultAndEnds(QDialog& window)
{
    auto* close = window.findChild<QPushButton*>(QStringLiteral("btnClose"));
    QCOMPARE(close->text(), QStringLiteral("&Close"));
    QVERIFY(close->isDefault());
    {
        const cModalAnswer<QDialog> answer([close](QDialog*) { QTest::mouseClick(close, Qt::LeftButton); });
        QCOMPARE(window.exec(), int(QDialog::Accepted));
        QVERIFY(answer.Answered());
    }
    const cModalAnswer<QDialog> answer([](QDialog* open) { QTest::keyClick(open, Qt::Key_Escape); });
    QCOMPARE(window.exec(), int(QDialog::Rejected));
    QVERIFY(answer.Answered());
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
