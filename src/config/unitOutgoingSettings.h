#pragma once
// What the settings files add to the user's own articles: the identity of an
// account, the attribution template and the extra header lines. The builders
// in model/ take these as values; this is where they are read.

#include "model/unitArticle.h"
#include "model/unitNewsUtils.h"

#include <string>

// FormatAddress of "Personal" Name and Email in the account's settings file
// (News/<account>/Settings.ini).
std::string OwnIdentity(const std::string& accountName);
// BuildAttribution with the template of "Message"/"ReplyLine" in the options file.
std::string BuildAttribution(const cMessage& msg);
// The lines of the data folder's "signature.txt"; none when it is missing.
cStringList SignatureLines();
// Reads "Options"/"AddAppID" and the data folder's "Headers.txt".
cHeaderBlockExtras HeaderBlockExtrasFromOptions();
// BuildHeaderBlock with HeaderBlockExtrasFromOptions().
void BuildHeaderBlock(const cMessage& msg, cStringList& list);
