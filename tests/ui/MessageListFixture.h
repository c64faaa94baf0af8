#pragma once
// The main window on one account ("srv", no server behind it) with groups
// stored from short article tables: the set-up of the tests of the message
// list commands. The articles have no bodies and selecting a row fetches
// nothing, so moving in the list changes no mark by itself.

#include "MainWindowTestEnv.h"
#include "support/StoredRecords.h"
#include "StoreWriter.h"
#include "store/unitMailbox.h"
#include "uikit/unitUiState.h"

#include <sstream>

struct cArticle {
    int32_t Number;
    std::string References;  // article numbers, blank-separated, oldest first
    std::string Subject;
    bool Read = true;
    bool FromMe = false;
    int32_t Size = 100;
};

inline std::string ArticleId(const std::string& number) { return "<" + number + "@example.org>"; }

// "1 2" -> "<1@example.org> <2@example.org>"
inline std::string ReferencesOf(const std::string& numbers)
{
    std::string refs, number;
    std::istringstream in(numbers);
    while (in >> number) refs += (refs.empty() ? "" : " ") + ArticleId(number);
    return refs;
}

inline cMessageRef RecordOf(const cArticle& a)
{
    cMessageRef msg = cMessageRef::Adopt(NewMessage(false));
    msg->ArticleNumber = a.Number;
    msg->MessageID = ArticleId(std::to_string(a.Number));
    msg->References = ReferencesOf(a.References);
    msg->ThreadDepth = ThreadDepthOf(a.References);
    msg->ThreadPath = msg->References.empty() ? msg->MessageID : msg->References + " " + msg->MessageID;
    msg->Subject = a.Subject;
    msg->FromName = "Ann Archer";
    msg->Date = 46000 + a.Number * 0.01;  // later articles are newer
    msg->Read = a.Read ? 1 : 0;
    msg->FromMe = a.FromMe ? 1 : 0;
    msg->Size = a.Size;
    return msg;
}

inline void StoreArticles(const std::string& path, const std::vector<cArticle>& articles)
{
    WriteStore(path, articles, RecordOf);
}

class cMainWindowFixture : public mainwindowtest::cMainWindowEnv {
public:
    void Start()
    {
        Init();
        OptionKeys::FetchUnreadBodyOnSelect.Write(false);
        AddAccount("srv", 0);
    }
    void Stop() { Cleanup(); }

    std::string Group(const std::string& name) const { return GroupStorePath("srv", name); }
    // Enters the folder of a store path and sorts the list oldest first, so
    // tree order follows the article numbers.
    void Enter(const std::string& path)
    {
        SelectFolder(path);
        QCOMPARE(CurrentNode(), Node(path));
        Messages()->sortByColumn(cMessageListModel::clnDateTime, Qt::AscendingOrder);
    }
    void EnterRoot() { Folders()->setCurrentIndex(Folders()->model()->index(0, 0)); }

    int32_t Number(const QModelIndex& row) const
    {
        const cMessage* msg = MessagesModel()->RowMessage(row);
        return msg ? msg->ArticleNumber : -1;
    }
    int32_t Focused() const { return Number(Messages()->currentIndex()); }
    // The row becomes the only selected and the focused one.
    void FocusOnly(int32_t number) { FocusOnlyNode(Messages(), Row(number)); }
};
