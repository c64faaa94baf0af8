#pragma once
// cTask_FetchLinkedArticle: fetches the article a news: link names by its
// message id (ARTICLE <id>) from the account's server and parses it into a
// record of its own, as a fetched body is parsed. Where the article is
// stored is the user's business (it may mean subscribing to a group first),
// so the task hands the result to a handler on the user-interface thread
// and stores nothing itself.

#include "model/unitArticle.h"
#include "tasks/unitTask.h"

#include <functional>
#include <string>

struct cLinkedArticle {
    std::string Account;
    std::string MessageID;
    // The parsed article (HasBody 1, its thread fields set), or null.
    cMessageRef Message;
    // Why there is no article: the server's reply or the failure.
    std::string Error;
    // The server answered 430: it has no such article.
    bool Missing = false;
    // The user stopped the task.
    bool Stopped = false;
};

class cTask_FetchLinkedArticle : public cTask {
public:
    using cHandler = std::function<void(const cLinkedArticle&)>;

    // The handler runs once on the user-interface thread when the task
    // ends, whatever the outcome.
    void SetLink(const std::string& messageID, cHandler handler);
    void AttachEvents() override;
    bool BeginOperations() override;
    std::string GetDescription() const override { return "Fetch linked article"; }
    std::string RowDescription() const override { return "Fetch article " + Result.MessageID; }

private:
    void Fetch(const std::string& tempPath);
    void HandOver();

    cLinkedArticle Result;
    cHandler Handler;
};
