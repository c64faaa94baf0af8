#pragma once
// cTask_PostMessage: posts one article the user wrote, kept in a local
// folder (normally "Unsent"). Its header lines, an empty line, the body, an
// empty line and each attached file uuencoded go out with POST; once the
// server has taken the article, the record moves into "Sent". A refused or
// failed post leaves the record where it was.

#include "model/unitArticle.h"
#include "model/unitStringList.h"
#include "tasks/unitTask.h"

#include <string>

// The store path of a local folder ("Draft", "Unsent", "Sent").
std::string LocalFolderPath(const std::string& folder);

// The lines of the outgoing article. Attachment entries whose file no
// longer exists are left out; a file that cannot be encoded throws. A
// "Lines:" header gets the number of lines after the header block as sent
// (the attached files included).
cStringList BuildArticleLines(const cMessage& msg);
// Sets the value of the first "Lines:" line of the header block (up to the
// first empty line); a block without one is left as it is.
void SetLinesHeader(cStringList& headers, size_t count);

class cTask_PostMessage : public cTask {
public:
    // Takes its own copy of the record (fields and lists), so the caller's
    // record may change meanwhile; folderPath is the store path of the
    // local folder that holds it. The record is found there again by its
    // offset and message id when it moves to "Sent".
    void SetMessage(cMessage* msg, const std::string& folderPath);
    void AttachEvents() override;
    bool BeginOperations() override;
    std::string GetDescription() const override { return "Post message"; }
    std::string RowDescription() const override { return Msg ? "Post message: " + Msg->Subject : GetDescription(); }

    // The server took the article.
    bool Posted() const { return Sent; }

protected:
    void ShowProgress(int64_t value) override;

private:
    void PostArticle();
    // On the user-interface thread.
    void MoveToSent();

    cMessageRef Msg;
    std::string FolderPath;
    int64_t ProgressMaximum = 0;
    bool Sent = false;
};
