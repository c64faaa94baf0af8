#pragma once
// Copying a record for a task that works on its own copy while the
// user-interface thread may change the shared one.

#include "model/unitArticle.h"

// Every field of the record but its reference count and its lists.
void CopyMessageFields(const cMessage& from, cMessage& to);
