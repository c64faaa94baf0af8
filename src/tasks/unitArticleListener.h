#pragma once
// What fetching a body and posting an article change on screen, as one small
// interface that the main window (with the downloads browser) implements.
// Every method runs on the user-interface thread: the tasks call them only
// through the platform's synchronous hand-over. None is set in tidora-cli.

#include "model/unitArticle.h"

#include <string>

class cArticleListener {
public:
    virtual ~cArticleListener() = default;

    // The record now holds its fetched and stored article. When the list
    // shows server/group: the focused record is shown again (and marked
    // read), any other record's row is redrawn.
    virtual void OnMessageFetched(const std::string& /*server*/, const std::string& /*group*/,
                                  cMessage* /*msg*/) {}
    // New files landed in the downloads folder: an open downloads browser
    // refreshes its list.
    virtual void OnDownloadsChanged() {}
    // A posted article moved from the store at fromPath into "Sent" at
    // toPath: the folder counts change by one, and a list showing either
    // folder drops or adds the record's row.
    virtual void OnMessageMoved(cMessage* /*msg*/, const std::string& /*fromPath*/,
                                const std::string& /*toPath*/) {}
};

// The listener, or null when there is none.
cArticleListener* ArticleListener();
void SetArticleListener(cArticleListener* listener);
