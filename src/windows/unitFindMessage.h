#pragma once
// TfrmFindMessage: searches the rows of the main window's message list by
// subject, author, size, attachments and, beyond those, the text of the
// bodies its store holds; lists the matches and goes to one in the main
// list on a double click or Enter. The main window lends it what it needs
// (cFindSource): this window never sees the main window itself.
//
// The results hold their records, never rows: when the main list is built
// again they are cleared, so a result can never lead to the wrong row.
// The body search runs on a worker thread of its own (not the task queue)
// and can be stopped; the window never waits on it for longer than one
// body takes to read.

#include "store/unitBodySearch.h"
#include "store/unitMailboxFactory.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeView;
class cFindResultsModel;

struct cFindSource {
    // The folder's path and the group name shown (empty for a local folder).
    std::string Path;
    std::string GroupName;
    // Visits every row of the main list in tree order, children of
    // collapsed rows included.
    std::function<void(const std::function<void(cMessage&)>&)> ForEachRow;
    // Makes the record's row the focused and only selected row of the main
    // list and brings that window to the front; false when no row holds it.
    std::function<bool(const cMessage*)> ShowRow;
    // The folder's store, taken when a body search starts.
    std::function<cMailboxHandle()> Store;
};

class TfrmFindMessage : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFindMessage(cFindSource source, QWidget* parent = nullptr);
    ~TfrmFindMessage() override;

    const std::string& Path() const { return Source.Path; }
    // The main list was built again: its rows are not the ones the results
    // came from, so a running search stops and the results go.
    void MessageListChanged();
    bool BodySearchRunning() const { return Worker.joinable(); }

    // The size limit in bytes: the number typed (0 when it is not one)
    // times the unit, held at the ends of 64 bits.
    static int64_t SizeLimit(const QString& typed, int unitIndex);

public slots:
    void btnSearchClick();
    void btnStopClick();
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLayout* ConditionRows();
    QLayout* ButtonRow();
    void ConnectEdits();
    void RestoreState();
    void SaveState();
    // The rows that pass the checked conditions other than the body text.
    std::vector<cMessageRef> MatchingRows() const;
    bool RowMatches(const cMessage& msg) const;
    void ShowResults(std::vector<cMessageRef> rows);
    void lstMsgsDblClick(const QModelIndex& index);

    // unitFindMessage_Body.cpp
    void StartBodySearch(std::vector<cMessageRef> candidates);
    void StopBodySearch();
    void BodySearchProgress(int generation, int32_t searched, int32_t total);
    void BodySearchDone(int generation);
    void ShowSearching(bool searching);

    cFindSource Source;
    QLabel* pnlNewsgroup = nullptr;
    QCheckBox* chkSubject = nullptr;
    QLineEdit* edtSubject = nullptr;
    QCheckBox* chkAuthor = nullptr;
    QLineEdit* edtAuthor = nullptr;
    QCheckBox* chkSize = nullptr;
    QComboBox* cboSizeConditionType = nullptr;
    QLineEdit* edtSize = nullptr;
    QComboBox* cboSizeMultiplier = nullptr;
    QCheckBox* chkAttachment = nullptr;
    QCheckBox* chkBody = nullptr;
    QLineEdit* edtBody = nullptr;
    QTreeView* lstMsgs = nullptr;
    cFindResultsModel* Results = nullptr;
    QProgressBar* prgBodies = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* btnSearch = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnClose = nullptr;

    // The body search: its thread, its stop flag and what it hands back.
    // Each search has a number; a report of an older one is ignored.
    std::thread Worker;
    std::atomic<bool> StopRequested{false};
    int Generation = 0;
    std::vector<cMessageRef> Candidates;
    cBodySearchResult BodyResult;
};
