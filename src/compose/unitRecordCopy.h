#pragma once
// A record of its own for a task that reads it on another thread while the
// user-interface thread may change the original (the message list's viewer
// replaces a shown record's lists).

#include "model/unitArticle.h"

// Every field, the lists and the store position copied into a new record.
cMessageRef CopyOfRecord(const cMessage& source);
