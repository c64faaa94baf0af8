#pragma once
// The registry of open message stores: at most one cMailbox per index file
// path, shared by every user of that path and closed when the last one lets
// go. Keys are the paths exactly as given (case-sensitive, not normalised).

#include "store/unitMailbox.h"
#include "store/unitRefList.h"

#include <memory>
#include <string>

// The handle users reach a shared store through.
using cMailboxHandle = std::shared_ptr<cMailbox>;

// The process-wide registry (created on first use, gone with the program).
cRefList<cMailboxHandle>& MailboxRegistry();

// The shared store of the pair at path, opened when no one holds it yet.
// False (after the store's own report) when the pair cannot be opened; then
// nothing is registered and mailbox is left empty.
bool GetMailboxForFile(const std::string& path, cMailboxHandle& mailbox);

// Gives up the caller's use of the store and clears the caller's variable in
// every case. True when that closed the store. An empty variable does nothing.
bool DereferenceMailbox(cMailboxHandle& mailbox);
