#include "decode/unitMimePart.h"

#include "decode/unitDownloadFile.h"
#include "platform/unitPlatform.h"

#include <exception>

// The attachment entry of a file in the downloads folder: its bare name,
// then 0x01 and the tag when there is one.
std::string AttachmentEntry(const std::string& path, const std::string& tag)
{
    std::string entry = BareFileName(path);
    if (!tag.empty()) entry += FieldSeparator + tag;
    return entry;
}

void qvx_AddAttachment(const std::string& nameAndTag, const cMimePart& part, cMessage* msg)
{
    try {
        std::string tag = nameAndTag;
        const std::string name = CutField(tag);
        cNewFile file(SafeDownloadPath(name));
        for (const auto& line : part.Lines) file.WriteLine(line);
        file.Commit();
        AddAttachmentEntry(AttachmentEntry(file.Path(), tag), msg);
    } catch (const std::exception& e) {
        ShowFailure("qvx_AddAttachment", e.what());
    }
}
