#pragma once
// The subscription procedures around TfrmSubscribedGroups: managing an
// account's subscriptions (the main window's "&Subscribed newsgroups..."),
// and picking groups to post to (the compose window's "..." button).

#include "store/unitSubscriptions.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

// How the folder tree follows a change of subscriptions. Both run on the
// user-interface thread, only when the user confirmed a different set of
// groups, and in this order:
struct cSubscriptionHooks {
    // Before any file changes, with the groups about to be added and
    // removed: the caller lets go of every store it holds of the removed
    // groups (the main window selects the account node when a newsgroup is
    // selected), since a store held open cannot go to the trash.
    std::function<void(const cSubscriptionChanges& planned)> BeforeChanges;
    // After the changes, with the groups whose store was created and those
    // that were unsubscribed: the caller adds and removes exactly these
    // folder nodes. A group refused or left as it was is in neither list.
    std::function<void(const cSubscriptionChanges& done)> AfterChanges;
};

// Opens the subscribed groups dialog on the account, with "Selected"
// holding its subscribed groups, and carries out what the user confirmed:
// an empty store for each new group, each dropped group unsubscribed
// (UnsubscribeGroup). What was refused or failed is told in one message.
// True when anything changed on disk.
//
// When the account has no groups list yet, the user is asked whether to
// fetch it; on Yes the group list task is queued and, once the list has
// arrived, the dialog opens by itself with the same hooks (unless the
// parent has gone or a subscribed groups dialog is open by then). The call
// itself returns false at once, with nothing changed.
bool ManageSubscriptions(QWidget* parent, const std::string& account, const cSubscriptionHooks& hooks = {});

// Opens the dialog on the account's groups list with preselected on
// "Selected" and returns the names of "Selected" when the user confirms.
// Cancel, an account without a groups list (the user is offered to fetch
// one; the dialog does not open by itself later) and a list that cannot be
// read return preselected unchanged.
std::vector<std::string> PickGroups(QWidget* parent, const std::string& account,
                                    const std::vector<std::string>& preselected);
