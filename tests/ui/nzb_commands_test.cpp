// NZB files in the main window: "Import NZB..." queues the NZB's files for
// the selected account and they land in the downloads folder; a malformed
// NZB is refused with its line and reason and queues nothing; a cancelled
// question does nothing; "Export as NZB..." writes the selected series of the
// binary view; series downloaded with PAR2 files are checked and repaired
// after. File questions are answered through the seam, never a dialog.

#include "MainWindowTestEnv.h"
#include "ReadingArticles.h"

#include "decode/unitCrc32.h"
#include "decode/unitNzb.h"
#include "platform/unitProcess.h"
#include "support/DotStuffed.h"
#include "support/FakeNntpServer.h"
#include "support/FileBytes.h"
#include "support/FileNameAnswer.h"
#include "support/RandomBytes.h"
#include "support/YEncLines.h"
#include "windows/unitTasksProgress.h"

#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace mainwindowtest;

namespace {

const std::string Greeting = "200 news.example ready\r\n";

const char* const GoodNzb =
    "<?xml version=\"1.0\"?>\n<nzb>\n"
    " <file poster=\"p\" date=\"1\" subject=\"&quot;a.txt&quot; (1/2)\"><groups><group>alt.test</group></groups>\n"
    "  <segments><segment number=\"2\" bytes=\"9\">a2@x</segment><segment number=\"1\">a1@x</segment></segments>\n"
    " </file>\n</nzb>\n";

std::string WriteNzbFile(const std::string& name, const std::string& text)
{
    const std::string path = AppPaths().DataDir + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

QString Path(const std::string& path) { return QString::fromStdString(path); }

// The reply to BODY carrying part `part` of `parts` equal parts of the
// file in yEnc, its lines dot-stuffed as a server sends them.
std::string YEncReply(int number, const std::string& name, const std::string& file, int part = 1, int parts = 1)
{
    const size_t step = (file.size() + size_t(parts) - 1) / size_t(parts);
    const size_t begin = step * size_t(part - 1);
    const std::string data = file.substr(begin, step);
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", Crc32(data.data(), data.size()));
    const std::string body = "=ybegin part=" + std::to_string(part) + " total=" + std::to_string(parts) +
                             " line=128 size=" + std::to_string(file.size()) + " name=" + name +
                             "\r\n=ypart begin=" + std::to_string(begin + 1) + " end=" +
                             std::to_string(begin + data.size()) + "\r\n" + YEncLines(data) +
                             "=yend size=" + std::to_string(data.size()) + " part=" + std::to_string(part) +
                             " pcrc32=" + crc + "\r\n";
    return "222 " + std::to_string(number) + " <" + std::to_string(number) + "@example.org>\r\n" +
           DotStuffed(body) + ".\r\n";
}

// A set made with par2 of `data` as data.bin: its PAR2 files (name, bytes).
std::vector<std::pair<std::string, std::string>> Par2FilesOf(const std::string& data, int recoveryBlocks)
{
    namespace fs = std::filesystem;
    const std::string made = AppPaths().DataDir + "made/";
    fs::create_directories(made);
    std::ofstream(made + "data.bin", std::ios::binary) << data;
    const std::string create = "cd '" + made + "' && par2 create -q -q -s1000 -c" + std::to_string(recoveryBlocks) +
                               " -n1 set.par2 data.bin >/dev/null";
    std::vector<std::pair<std::string, std::string>> files;
    if (std::system(create.c_str()) == 0)
        for (const auto& e : fs::directory_iterator(made))
            if (e.path().extension() == ".par2") files.push_back({e.path().filename().string(), FileBytes(e.path().string())});
    std::sort(files.begin(), files.end());
    fs::remove_all(made);
    return files;
}

}  // namespace

class NzbCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { Env.Init(); }
    void cleanup() { Env.Cleanup(); }

    void importCommandIsInTheFileMenu()
    {
        Env.Open();
        QMenu* file = Env.Main->menuBar()->findChildren<QMenu*>().first();
        QCOMPARE(file->title(), Text("&File"));
        QVERIFY(file->actions().contains(Env.Action("actImportNzb")));
        QCOMPARE(Env.Action("actImportNzb")->text(), Text("&Import NZB..."));
    }

    void importedNzbFilesLandInTheDownloadsFolder()
    {
        // Text parts, each on lines of its own: the file is the two texts.
        cFakeNntpServer server(cNntpScript()
                                   .serverSends(Greeting)
                                   .expectClient("BODY <a1@x>\r\n")
                                   .serverSends("222 0 <a1@x>\r\nbegin 644 a.txt\r\n")
                                   .serverSends("#9F]O\r\n.\r\n")
                                   .expectClient("BODY <a2@x>\r\n")
                                   .serverSends("222 0 <a2@x>\r\n`\r\nend\r\n.\r\n"));
        Env.AddAccount("srv", server.Port());
        Store(GroupStorePath("srv", "alt.test"), {});
        InstallTasksProgressWindow();
        Env.Open();
        Env.SelectFolder(GroupStorePath("srv", "alt.test"));
        cFileQuestion asked;
        {
            cScopedFileNameAnswer answer(Path(WriteNzbFile("good.nzb", GoodNzb)), &asked);
            Env.Action("actImportNzb")->trigger();
        }
        QCOMPARE(asked.Kind, cFileQuestion::OpenExisting);
        QVERIFY(asked.NameFilters.contains(Text("NZB files (*.nzb)")));
        FINISH_TASK_THREADS();
        QTRY_VERIFY_WITH_TIMEOUT(!TasksProgressWindow(), 10000);
        QCOMPARE(FileBytes(AppPaths().DownloadsDir + "a.txt"), std::string("foo"));
        QCOMPARE(QString::fromStdString(server.Problems()), QString());
        QVERIFY(Env.Platform->Messages().empty());
    }

    void malformedNzbIsRefusedWithLineAndReasonAndQueuesNothing()
    {
        Env.AddAccount("srv", 0);
        Store(GroupStorePath("srv", "alt.test"), {});
        Env.Open();
        Env.SelectFolder(GroupStorePath("srv", "alt.test"));
        const std::string path = WriteNzbFile("bad.nzb", "<nzb>\n<file subject=\"s\">\n</nzb>\n");
        {
            cScopedFileNameAnswer answer(Path(path));
            Env.Action("actImportNzb")->trigger();
        }
        const auto shown = Env.Platform->Messages();
        QCOMPARE(int(shown.size()), 1);
        QCOMPARE(QString::fromStdString(shown[0].Text),
                 QString::fromStdString("The NZB file \"" + path + "\" is refused: line 3: mismatched tag"));
        QVERIFY(shown[0].Icon == MsgIcon::Error);
        QVERIFY(!Env.Main->TasksRunning());

        // A cancelled question does nothing at all.
        {
            cScopedFileNameAnswer answer{QString()};
            Env.Action("actImportNzb")->trigger();
        }
        QCOMPARE(int(Env.Platform->Messages().size()), 1);
        QVERIFY(!Env.Main->TasksRunning());
    }

    void selectedSeriesAreExportedAsNzb()
    {
        Env.AddAccount("srv", 0);
        const std::string group = GroupStorePath("srv", "alt.test");
        Store(group, {{10, "b.bin (1/2)"}, {11, "b.bin (2/2)"}, {20, "a.bin (1/1)"}});
        OpenServerSettings("srv")->SetBinaryView("alt.test", true);
        Env.Open();
        Env.SelectFolder(group);
        Env.Messages()->selectAll();
        const std::string out = AppPaths().DataDir + "out.nzb";
        cFileQuestion asked;
        {
            cScopedFileNameAnswer answer(Path(out), &asked);
            Env.Action("actExportNzb")->trigger();
        }
        QCOMPARE(asked.Kind, cFileQuestion::Save);
        // Named after the set's file, the first listed when they share no name.
        QCOMPARE(asked.SuggestedName, Text("a.bin.nzb"));
        cNzb nzb;
        std::string error;
        QVERIFY2(ReadNzbFile(out, nzb, error), error.c_str());
        std::vector<std::vector<cNzbSegment>> segments;
        for (const auto& f : nzb.Files) segments.push_back(f.Segments);
        // Newest first, as the list shows them.
        const std::vector<std::vector<cNzbSegment>> expected{
            {{1, 1000, "<20@example.org>"}},
            {{1, 1000, "<10@example.org>"}, {2, 1000, "<11@example.org>"}}};
        QVERIFY(segments == expected);
        QCOMPARE(QString::fromStdString(nzb.Files[1].Subject), Text("b.bin (1/2)"));
        QCOMPARE(QString::fromStdString(nzb.Files[1].Groups.front()), Text("alt.test"));
    }

    // The server holds a damaged copy of data.bin (whole as yEnc, so the
    // download itself finds nothing wrong): only the check makes it whole.
    void seriesDownloadedWithPar2FilesAreRepairedAfter()
    {
        if (FindInstalledProgram("par2").empty()) QSKIP("par2 is not installed");
        const std::string data = RandomBytes(30000, 5);
        std::string damaged = data;
        damaged[4321] ^= 0x55;
        std::vector<std::pair<std::string, std::string>> files{{"data.bin", damaged}};
        for (auto& par2 : Par2FilesOf(data, 5)) files.push_back(std::move(par2));
        QCOMPARE(int(files.size()), 3);

        // Rows newest first: the last stored is fetched first.
        cNntpScript script = cNntpScript().serverSends(Greeting).expectClient("GROUP alt.test\r\n").serverSends(
            "211 3 10 12 alt.test\r\n");
        std::vector<cArticle> articles;
        for (int i = 0; i < 3; ++i) articles.push_back({10 + i, files[size_t(i)].first + " (1/1)"});
        for (int i = 2; i >= 0; --i)
            script.expectClient("BODY " + std::to_string(10 + i) + "\r\n")
                .serverSends(YEncReply(10 + i, files[size_t(i)].first, files[size_t(i)].second));
        cFakeNntpServer server(script);
        DownloadAllSeries(server.Port(), articles);
        QCOMPARE(QString::fromStdString(server.Problems()), QString());
        QVERIFY(FileBytes(AppPaths().DownloadsDir + "data.bin") == data);
    }

    // A part of data.bin the server no longer has: the series' fault does
    // not stop the queue before the check, which fills the hole.
    void seriesWithAMissingPartIsRepairedByTheCheckAfter()
    {
        if (FindInstalledProgram("par2").empty()) QSKIP("par2 is not installed");
        const std::string data = RandomBytes(30000, 6);
        const auto par2 = Par2FilesOf(data, 15);
        QCOMPARE(int(par2.size()), 2);

        cNntpScript script = cNntpScript().serverSends(Greeting).expectClient("GROUP alt.test\r\n").serverSends(
            "211 5 10 14 alt.test\r\n");
        std::vector<cArticle> articles;
        for (int part = 1; part <= 3; ++part) articles.push_back({9 + part, "data.bin (" + std::to_string(part) + "/3)"});
        for (int i = 0; i < 2; ++i) articles.push_back({13 + i, par2[size_t(i)].first + " (1/1)"});
        for (int i = 1; i >= 0; --i)
            script.expectClient("BODY " + std::to_string(13 + i) + "\r\n")
                .serverSends(YEncReply(13 + i, par2[size_t(i)].first, par2[size_t(i)].second));
        script.expectClient("BODY 10\r\n").serverSends(YEncReply(10, "data.bin", data, 1, 3));
        script.expectClient("BODY 11\r\n").serverSends("430 No such article\r\n");
        script.expectClient("BODY 12\r\n").serverSends(YEncReply(12, "data.bin", data, 3, 3));
        cFakeNntpServer server(script);
        DownloadAllSeries(server.Port(), articles, 1);
        QCOMPARE(QString::fromStdString(server.Problems()), QString());
        QVERIFY(FileBytes(AppPaths().DownloadsDir + "data.bin") == data);
    }

private:
    // Every series of alt.test on srv downloaded from the binary view, and
    // the queue waited for (bounded).
    void DownloadAllSeries(int port, const std::vector<cArticle>& articles, int connections = 4)
    {
        Env.AddAccount("srv", port);
        QVERIFY(OpenServerSettings("srv")->SetConnections(connections));
        const std::string group = GroupStorePath("srv", "alt.test");
        Store(group, articles);
        OpenServerSettings("srv")->SetBinaryView("alt.test", true);
        InstallTasksProgressWindow();
        Env.Open();
        Env.SelectFolder(group);
        Env.Messages()->selectAll();
        Env.Action("actDownloadSelected")->trigger();
        FINISH_TASK_THREADS();
        QTRY_VERIFY_WITH_TIMEOUT(!TasksProgressWindow(), 20000);
    }

    cMainWindowEnv Env;
};

QTEST_MAIN(NzbCommandsTest)
#include "nzb_commands_test.moc"
