// The find window's body search: the stored bodies of the folder's store
// are read on a worker thread while the window stays live; its progress and
// its end come back to the window as queued calls, each marked with the
// search's number so that a stale one is dropped.

#include "windows/unitFindMessage.h"

#include "windows/unitFindResults.h"

#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

#include <unordered_set>

void TfrmFindMessage::StartBodySearch(std::vector<cMessageRef> candidates)
{
    cMailboxHandle store = Source.Store ? Source.Store() : nullptr;
    if (!store) {
        lblStatus->setText(QStringLiteral("This folder has no stored bodies to search."));
        return;
    }
    Candidates = std::move(candidates);
    StopRequested = false;
    ShowSearching(true);
    const int generation = Generation;
    const std::string text = edtBody->text().toStdString();
    // The worker keeps the store open while it reads; it touches no widget.
    Worker = std::thread([this, store, text, generation] {
        cBodySearchResult result;
        auto progress = [this, generation](int32_t searched, int32_t total) {
            QMetaObject::invokeMethod(this, [=, this] { BodySearchProgress(generation, searched, total); },
                                      Qt::QueuedConnection);
        };
        SearchStoredBodies(*store, text, StopRequested, progress, result);
        BodyResult = std::move(result);  // read by the window only after the join
        QMetaObject::invokeMethod(this, [=, this] { BodySearchDone(generation); }, Qt::QueuedConnection);
    });
}

void TfrmFindMessage::StopBodySearch()
{
    if (!Worker.joinable()) return;
    StopRequested = true;
    Worker.join();  // at most one body's read away
}

void TfrmFindMessage::btnStopClick() { StopRequested = true; }

void TfrmFindMessage::BodySearchProgress(int generation, int32_t searched, int32_t total)
{
    if (generation != Generation) return;
    prgBodies->setRange(0, total);
    prgBodies->setValue(searched);
}

void TfrmFindMessage::BodySearchDone(int generation)
{
    if (generation != Generation) return;
    StopBodySearch();
    ShowSearching(false);
    std::unordered_set<int32_t> offsets;
    std::unordered_set<std::string> ids;
    for (const cBodyMatch& m : BodyResult.Matches) {
        if (m.MessageID.empty()) offsets.insert(m.IndexOffset);
        else ids.insert(m.MessageID);
    }
    std::vector<cMessageRef> rows;
    // A row is known by its message id; one without (a local draft) by
    // where its record lies in the store.
    for (cMessageRef& msg : Candidates)
        if (msg->MessageID.empty() ? offsets.count(msg->IndexOffset) > 0 : ids.count(msg->MessageID) > 0)
            rows.push_back(std::move(msg));
    Candidates.clear();
    QString status = BodyResult.Stopped ? QStringLiteral("Stopped after %1 of %2 stored bodies.")
                                        : QStringLiteral("Searched %1 of %2 stored bodies.");
    status = status.arg(BodyResult.BodiesSearched).arg(BodyResult.BodiesTotal);
    if (!BodyResult.Error.empty())
        status += QStringLiteral(" Some could not be read: ") + QString::fromStdString(BodyResult.Error);
    lblStatus->setText(status);
    ShowResults(std::move(rows));
}

void TfrmFindMessage::ShowSearching(bool searching)
{
    prgBodies->setVisible(searching);
    if (searching) prgBodies->setRange(0, 0);  // busy until the first report
    btnSearch->setEnabled(!searching);
    btnStop->setEnabled(searching);
    if (searching) lblStatus->setText(QStringLiteral("Searching the stored bodies..."));
}
