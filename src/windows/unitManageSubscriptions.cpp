#include "windows/unitManageSubscriptions.h"

#include "model/unitUtils.h"
#include "platform/unitPlatform.h"
#include "store/unitGroupFilter.h"
#include "store/unitInterfaceUtils.h"
#include "tasks/unitTask_FetchGroups.h"
#include "windows/unitSubscribedGroups.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <filesystem>

namespace {

// A dialog opened by a list that arrived later waits for none to be open.
int OpenDialogs = 0;

// The group list task that, when it has saved the list, has the dialog
// opened from the event loop, so its thread is not held while the dialog
// is open.
class cTask_FetchGroupsThenOpen : public cTask_FetchGroups {
public:
    explicit cTask_FetchGroupsThenOpen(std::function<void()> arrived) : Arrived(std::move(arrived)) {}

    bool BeginOperations() override
    {
        if (!cTask_FetchGroups::BeginOperations()) return false;
        OnUiThread([arrived = Arrived] { QTimer::singleShot(0, qApp, arrived); });
        return true;
    }

private:
    std::function<void()> Arrived;
};

void ReportProblems(const cStringList& problems)
{
    std::string text;
    for (const std::string& problem : problems) text += (text.empty() ? "" : "\n") + problem;
    if (!text.empty()) Platform().ShowMessage(text, "Groups", MsgIcon::Warning, MsgButtons::OK);
}

// The question when the account has no groups list; on Yes the list is
// fetched, with the tasks window shown, and arrived runs once it is saved.
void OfferToFetchGroupsList(const std::string& account, std::function<void()> arrived)
{
    if (Platform().ShowMessage("No groups list has been fetched for this server, would you like to do it now?",
                               "No groups", MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes)
        return;
    std::shared_ptr<cTask_FetchGroups> task;
    if (arrived) task = std::make_shared<cTask_FetchGroupsThenOpen>(std::move(arrived));
    else task = std::make_shared<cTask_FetchGroups>();
    task->SetTaskInfo(account, "", true);
    task->AddToQueue();
}

// The account's groups list, or false when it has none (the user was asked
// about fetching it) or it cannot be read (the user was told).
bool LoadGroupsList(const std::string& account, cGroupNames& groups, std::function<void()> arrived)
{
    if (!IsPlainName(account)) {
        ReportProblems({"'" + account + "' cannot be an account name"});
        return false;
    }
    const std::string path = GroupsListFile(account);
    // Anything in the list's place that cannot be read is told, not fetched over.
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
        OfferToFetchGroupsList(account, std::move(arrived));
        return false;
    }
    std::string error;
    if (LoadGroupNames(path, groups, error)) return true;
    ShowFailure("ManageSubscriptions", "The groups list " + path + " cannot be read: " + error);
    return false;
}

// Opens the dialog again when the list has arrived, if it still can.
std::function<void()> OpenWhenArrived(QWidget* parent, const std::string& account, const cSubscriptionHooks& hooks)
{
    return [parent = QPointer<QWidget>(parent), hadParent = parent != nullptr, account, hooks] {
        if ((hadParent && !parent) || OpenDialogs > 0) return;
        ManageSubscriptions(parent, account, hooks);
    };
}

// Runs the dialog; false when the user cancelled.
bool RunDialog(TfrmSubscribedGroups& dialog)
{
    ++OpenDialogs;
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    --OpenDialogs;
    return confirmed;
}

bool CarryOut(const std::string& account, const cStringList& before, const cStringList& after,
              const cSubscriptionHooks& hooks)
{
    const cSubscriptionChanges planned = SubscriptionChanges(before, after);
    if (planned.Empty()) return false;
    if (hooks.BeforeChanges) hooks.BeforeChanges(planned);
    const cSubscriptionResult result = ApplySubscriptionChanges(account, planned);
    if (hooks.AfterChanges) hooks.AfterChanges(result.Done);
    ReportProblems(result.Problems);
    return !result.Done.Empty();
}

}  // namespace

bool ManageSubscriptions(QWidget* parent, const std::string& account, const cSubscriptionHooks& hooks)
{
    cGroupNames groups;
    if (!LoadGroupsList(account, groups, OpenWhenArrived(parent, account, hooks))) return false;
    const cStringList before = ListGroups(account);
    TfrmSubscribedGroups dialog(parent);
    dialog.SetGroups(std::move(groups));
    dialog.SetChosen(before);
    if (!RunDialog(dialog)) return false;
    return CarryOut(account, before, dialog.Chosen(), hooks);
}

std::vector<std::string> PickGroups(QWidget* parent, const std::string& account,
                                    const std::vector<std::string>& preselected)
{
    cGroupNames groups;
    if (!LoadGroupsList(account, groups, {})) return preselected;
    TfrmSubscribedGroups dialog(parent);
    dialog.SetHeading(QStringLiteral("Newsgroups to post to"));
    dialog.SetGroups(std::move(groups));
    dialog.SetChosen(preselected);
    return RunDialog(dialog) ? dialog.Chosen() : preselected;
}
