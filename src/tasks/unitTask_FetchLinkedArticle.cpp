#include "tasks/unitTask_FetchLinkedArticle.h"

#include "decode/unitParseMessage.h"
#include "model/unitNewsUtils.h"
#include "model/unitUtils.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>

namespace {

// The fields the message list threads by, from the article's own headers;
// the id is the one asked for, which the server answered to.
void SetThreadFields(cMessage& msg, const std::string& messageID)
{
    int32_t depth = 0;
    msg.MessageID = messageID;
    msg.References = NormalizeReferences(GetHeaderValue(*msg.Headers, "References:", false), depth);
    msg.ThreadDepth = depth;
    msg.ThreadPath = depth == 0 ? messageID : msg.References + " " + messageID;
}

}  // namespace

void cTask_FetchLinkedArticle::SetLink(const std::string& messageID, cHandler handler)
{
    Result.MessageID = messageID;
    Handler = std::move(handler);
}

// The server's refusal (430 and the like) is the user's answer, shown by the
// handler, not a fault of the task; a failing connection is reported as by
// any task.
void cTask_FetchLinkedArticle::AttachEvents()
{
    cTask::AttachEvents();
    if (!Connection) return;
    auto report = Connection->OnError;
    Connection->OnError = [this, report](TLiteSocket& sender, ErrorTypes type, const std::string& text) {
        Result.Error = LogLineText(text);
        if (type == etArticle) {
            Result.Missing = sender.ResponseCode() == "430";
            LogText(Result.Error, lkTask);
        } else if (report) {
            report(sender, type, text);
        }
    };
}

bool cTask_FetchLinkedArticle::BeginOperations()
{
    Result.Account = ServerName;
    if (!cTask::BeginOperations()) {
        Result.Error = LastError().empty() ? std::string("the server could not be reached") : LastError();
        HandOver();
        return false;
    }
    AttachEvents();
    std::string tempPath;
    try {
        tempPath = NewTempFileName();
        if (!std::ofstream(tempPath, std::ios::binary))
            throw std::runtime_error("Cannot create file \"" + tempPath + "\"");
        Fetch(tempPath);
    } catch (const std::exception& e) {
        Result.Message = {};
        Result.Error = e.what();
        ReportFailure("cTask_FetchLinkedArticle.BeginOperations", e.what());
    }
    if (!tempPath.empty()) std::remove(tempPath.c_str());
    HandOver();
    Terminate();
    return !ErrorFlag;
}

void cTask_FetchLinkedArticle::Fetch(const std::string& tempPath)
{
    SetStatus("Fetching article " + Result.MessageID + "...");
    bool fetched = false;
    {
        std::ofstream file(tempPath, std::ios::binary | std::ios::app);
        fetched = Connection->GetArticleByID(Result.MessageID, file);
    }
    if (!fetched) return;  // the reason is in Result.Error
    SetStatus("Parsing message...");
    cMessageRef work = cMessageRef::Adopt(NewMessage(true));
    ParseMessageFile(tempPath, work.get());
    SetThreadFields(*work, Result.MessageID);
    Result.Message = std::move(work);
    SetStatus("Message fetched");
}

void cTask_FetchLinkedArticle::HandOver()
{
    Result.Stopped = AbortRequested();
    if (Result.Message) Result.Error.clear();
    if (!Handler) return;
    OnUiThread([this] { Handler(Result); });
    Handler = nullptr;
}
