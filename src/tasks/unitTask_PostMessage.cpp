/*
 * Builds one outgoing article, posts it over the task's connection and then moves its record from
 * its local folder into "Sent". SetMessage takes a private copy of the record, and BeginOperations
 * runs PostArticle inside a try block, so any exception from building or sending is reported as
 * the task's failure. PostArticle assembles the lines with BuildArticleLines, writes the matching
 * "Lines:" value into the copy's own headers, sizes the progress by the text length and sends.
 * Only after a successful post, and only for a record not already in "Sent", is MoveToSent queued
 * on the user-interface thread.
 */
#include "tasks/unitTask_PostMessage.h"

#include "decode/UUCode.h"
#include "model/unitAppPaths.h"
#include "model/unitArticleCopy.h"
#include "model/unitUtils.h"
#include "store/unitMailboxFactory.h"
#include "tasks/unitArticleListener.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

constexpr const char* CouldNotMove = "Couldn't move message to \\Sent!";

// The uuencoded lines of one attached file, through a temporary file.
void AppendEncodedFile(const std::string& path, cStringList& lines)
{
    const std::string temp = NewTempFileName();
    // A file that cannot be encoded throws here; the throw reaches BeginOperations, so nothing is
    // posted.
    if (!UUEEncodeFile(path, temp))
        throw std::runtime_error("The attached file \"" + path + "\" could not be encoded");
    std::ifstream in(temp, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    in.close();
    std::remove(temp.c_str());
    for (std::string& line : ListFromText(text.str())) lines.push_back(std::move(line));
}

// Gives both stores back however the move ends.
struct cStorePair {
    cMailboxHandle Sent, Source;
    ~cStorePair()
    {
        DereferenceMailbox(Sent);
        DereferenceMailbox(Source);
    }
};

// The task's own copy of the record: every field and the four lists. The
// viewer may replace the shared record's texts on the user-interface thread
// while the task reads them.
cMessageRef OwnCopy(const cMessage& from)
{
    // PostArticle refuses a copy without lists, so a record whose text was never loaded cannot be
    // posted.
    cMessageRef copy = cMessageRef::Adopt(NewMessage(from.HasLists()));
    cMessage& to = *copy;
    CopyMessageFields(from, to);
    if (from.HasLists()) {
        *to.Body = *from.Body;
        *to.HtmlBody = *from.HtmlBody;
        *to.Headers = *from.Headers;
        *to.Attachments = *from.Attachments;
    }
    return copy;
}

bool IsLinesHeader(const std::string& line)
{
    static const std::string name = "lines:";
    if (line.size() < name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return false;
    return true;
}

}  // namespace

void SetLinesHeader(cStringList& headers, size_t count)
{
    for (auto& line : headers) {
        // The header block ends at the first empty line, so a body line starting with "Lines:" is
        // never changed.
        if (line.empty()) return;
        if (IsLinesHeader(line)) {
            line = "Lines: " + std::to_string(count);
            return;
        }
    }
}

// For example "Sent" gives the news directory followed by "Sent.mdx".
std::string LocalFolderPath(const std::string& folder) { return AppPaths().NewsDir + folder + ".mdx"; }

cStringList BuildArticleLines(const cMessage& msg)
{
    cStringList lines = *msg.Headers;
    lines.emplace_back();
    // headerLines counts the headers plus the blank separator, so the "Lines:" value counts
    // everything after it. With 5 headers, 10 body lines and no attachments there are 17 lines and
    // the value is 17 - 6 = 11 (the body and its trailing blank).
    const size_t headerLines = lines.size();
    lines.insert(lines.end(), msg.Body->begin(), msg.Body->end());
    lines.emplace_back();
    for (int i = 0; i < static_cast<int>(msg.Attachments->size()); ++i) {
        const std::string path = GetAttachmentPath(&msg, i);
        std::error_code ec;
        // The error_code overload keeps a missing or unreadable attachment path from throwing;
        // such an entry is simply skipped.
        if (std::filesystem::is_regular_file(path, ec)) AppendEncodedFile(path, lines);
    }
    SetLinesHeader(lines, lines.size() - headerLines);
    return lines;
}

void cTask_PostMessage::SetMessage(cMessage* msg, const std::string& folderPath)
{
    Msg = OwnCopy(*msg);
    FolderPath = folderPath;
}

void cTask_PostMessage::AttachEvents()
{
    cTask::AttachEvents();
    if (Connection)
        Connection->OnPostProgress = [this](TLiteNNTP2&, int64_t sent) { Progress(sent); };
}

void cTask_PostMessage::ShowProgress(int64_t value)
{
    SetProgressAndStatus(static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX)),
                         "Sent " + FormatSize(value) + " out of " + FormatSize(ProgressMaximum));
}

bool cTask_PostMessage::BeginOperations()
{
    // When the base class refuses to start, the copy is released and nothing is sent.
    if (!cTask::BeginOperations()) {
        Msg = {};
        return false;
    }
    AttachEvents();
    try {
        PostArticle();
    } catch (const std::exception& e) {
        ReportFailure("cTask_PostMessage.BeginOperations", e.what());
    }
    Msg = {};
    Terminate();
    // The result comes from ErrorFlag rather than from whether an exception was caught.
    return !ErrorFlag;
}

void cTask_PostMessage::PostArticle()
{
    if (!Msg->HasLists()) throw std::runtime_error("The article's text is not loaded");
    const cStringList lines = BuildArticleLines(*Msg);
    // The copy that goes to "Sent" says what was sent.
    const size_t blank = std::find(lines.begin(), lines.end(), std::string()) - lines.begin();
    SetLinesHeader(*Msg->Headers, lines.size() - blank - 1);
    ProgressMaximum = static_cast<int64_t>(ListTextLength(lines));
    // Progress runs in bytes of text. The bar takes an int32, so larger articles are clamped here
    // and in ShowProgress, while the status text shows the full 64-bit sizes.
    SetProgressMax(static_cast<int32_t>(std::min<int64_t>(ProgressMaximum, INT32_MAX)));
    SetStatus("Sending message...");
    if (!Connection->Post(lines)) return;  // reported by the connection
    FlushProgress();
    Sent = true;
    SetStatus("Message sent successfully!");
    // Comparing store paths keeps a record that already sits in "Sent" from being moved onto
    // itself.
    if (FolderPath != LocalFolderPath("Sent")) OnUiThread([this] { MoveToSent(); });
}

// The record goes into "Sent" first and leaves its folder after: a failure
// in between leaves a second copy, never no copy.
void cTask_PostMessage::MoveToSent()
{
    try {
        const std::string sentPath = LocalFolderPath("Sent");
        cStorePair stores;
        if (!GetMailboxForFile(sentPath, stores.Sent) || !GetMailboxForFile(FolderPath, stores.Source)) {
            ReportError(CouldNotMove);
            return;
        }
        // AddMessage may leave the record's offset in "Sent" in IndexOffset. The source offset is
        // saved so it can be restored on failure and used to find the record for erasing.
        const int32_t sourceOffset = Msg->IndexOffset;
        if (!stores.Sent->AddMessage(Msg.get())) {
            Msg->IndexOffset = sourceOffset;
            ReportError(CouldNotMove);
            return;
        }
        const int32_t sentOffset = Msg->IndexOffset;
        Msg->IndexOffset = sourceOffset;
        const bool erased = stores.Source->EraseMessage(Msg.get());
        // Once erased from the source, the record keeps its "Sent" offset for the listener and for
        // any later use.
        Msg->IndexOffset = sentOffset;
        if (!erased) {
            ReportError(CouldNotMove);
            return;
        }
        if (auto* listener = ArticleListener()) listener->OnMessageMoved(Msg.get(), FolderPath, sentPath);
    } catch (const std::exception& e) {
        ReportFailure("cTask_PostMessage.MoveToSent", e.what());
    }
}
