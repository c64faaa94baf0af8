#pragma once
// Carrying out a change of an account's subscriptions, without the dialog
// that chose it. A group is subscribed exactly when its store exists in the
// account's folder, so subscribing creates an empty store and unsubscribing
// takes the store away (UnsubscribeGroup). Names are compared without
// regard to letter case: "Alt.Test" and "alt.test" are one group.

#include "model/unitStringList.h"

#include <string>

struct cSubscriptionChanges {
    cStringList Added;
    cStringList Removed;
    bool Empty() const { return Added.empty() && Removed.empty(); }
};

// The names of after that before lacks (in after's order, each once) and
// the names of before that after lacks (in before's order).
cSubscriptionChanges SubscriptionChanges(const cStringList& before, const cStringList& after);

// Why a name cannot be subscribed to, or empty when it can: it becomes a
// file name in the account's folder, so it must be a plain one, and not
// dots alone.
std::string GroupNameProblem(const std::string& group);

struct cSubscriptionResult {
    // The groups whose store was created and those that were unsubscribed:
    // the folder tree adds and removes exactly these.
    cSubscriptionChanges Done;
    // One message per group refused or left as it was.
    cStringList Problems;
};

// Creates an empty store for each added group (a store that is there
// already is kept as it is) and unsubscribes each removed one. A name that
// is no plain file name creates nothing. The caller has let go of the
// stores of the removed groups.
cSubscriptionResult ApplySubscriptionChanges(const std::string& account, const cSubscriptionChanges& changes);
