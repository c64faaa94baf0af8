// The desktop platform's locale formats: Qt's time formats carry a
// time-zone field that the program's date formatter would print literally.

#include "uikit/unitPlatformQt.h"

#include <QTest>

class PlatformQtTest : public QObject {
    Q_OBJECT
private slots:
    void timeFormatsLoseTheirZoneField_data()
    {
        QTest::addColumn<std::string>("format");
        QTest::addColumn<std::string>("expected");
        // A lone t and tttt are zone fields; each is removed together with the space that joins it
        // to the rest.
        QTest::newRow("24-hour, zone last") << std::string("HH:mm:ss t") << std::string("HH:mm:ss");
        QTest::newRow("12-hour, zone last") << std::string("h:mm:ss AP t") << std::string("h:mm:ss AP");
        QTest::newRow("long zone name") << std::string("HH:mm:ss tttt") << std::string("HH:mm:ss");
        QTest::newRow("zone first") << std::string("t HH:mm") << std::string("HH:mm");
        // Text in single quotes is literal and '' is a quote inside it, so the t in "at" stays and
        // only the trailing t field goes.
        QTest::newRow("quoted t kept") << std::string("H 'o''clock at' mm t") << std::string("H 'o''clock at' mm");
        QTest::newRow("no zone") << std::string("HH:mm") << std::string("HH:mm");
    }
    void timeFormatsLoseTheirZoneField()
    {
        QFETCH(std::string, format);
        QFETCH(std::string, expected);
        QCOMPARE(WithoutTimeZone(format), expected);
    }

    void theSystemLongTimeFormatHasNoZoneLetter()
    {
        // Reads the real system locale; a format with any quote passes, as a t in it could be
        // quoted text.
        const std::string format = cQtPlatform().Locale().LongTimeFormat;
        QVERIFY2(format.find('t') == std::string::npos || format.find('\'') != std::string::npos,
                 format.c_str());
    }
};

QTEST_MAIN(PlatformQtTest)
#include "platform_qt_test.moc"
