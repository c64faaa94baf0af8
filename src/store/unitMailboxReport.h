#pragma once

#include "platform/unitPlatform.h"

#include <exception>
#include <string>

// Runs one store operation: its failure, caught or returned, is reported
// only after the caller has let go of the store's lock, so a task thread
// never waits on the UI thread while holding a store the UI may need.
template <class TWork>
bool Reported(const char* operation, TWork work)
{
    std::string error;
    bool ok = false;
    try {
        ok = work(error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!ok) ShowFailure(operation, error);
    return ok;
}
