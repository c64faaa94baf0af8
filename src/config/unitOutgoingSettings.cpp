/*
 * Reads what the user's settings and data files supply for outgoing articles and passes it as
 * plain values to the builders in model/.
 */
#include "config/unitOutgoingSettings.h"

#include "config/unitAccountSettings.h"
#include "config/unitOptionKeys.h"
#include "model/unitAppPaths.h"
#include "model/unitUtils.h"

#include <fstream>
#include <sstream>

std::string OwnIdentity(const std::string& accountName)
{
    const cAccountSettings settings(AccountSettingsFile(accountName));
    return FormatAddress(settings.Name(), settings.Email());
}

std::string BuildAttribution(const cMessage& msg)
{
    return BuildAttribution(msg, OptionKeys::ReplyLine.Read());
}

namespace {

cStringList ReadLinesOfFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives an empty list, the same result as an empty file.
    if (!file) return {};
    std::ostringstream bytes;
    // Binary mode hands the bytes to ListFromText unchanged, line endings included.
    bytes << file.rdbuf();
    return ListFromText(bytes.str());
}

} // namespace

cStringList SignatureLines() { return ReadLinesOfFile(AppPaths().SignatureFile); }

cHeaderBlockExtras HeaderBlockExtrasFromOptions()
{
    cHeaderBlockExtras extras;
    extras.AddAppID = OptionKeys::AddAppID.Read();
    const std::string headersFile = AppPaths().HeadersFile;
    // Without the headers file, ExtraHeaders keeps its default and only the AddAppID option shapes
    // the block.
    if (FileExists(headersFile)) extras.ExtraHeaders = ReadLinesOfFile(headersFile);
    return extras;
}

void BuildHeaderBlock(const cMessage& msg, cStringList& list)
{
    BuildHeaderBlock(msg, list, HeaderBlockExtrasFromOptions());
}
