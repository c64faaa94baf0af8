#pragma once
// The article the user wrote, made into the record that is saved in a local
// folder and posted. The compose window and tidora-cli post both fill the
// record here, so both send the same bytes for the same input.

#include "model/unitArticle.h"

#include <string>
#include <vector>

struct cComposedFields {
    std::string Account;      // the server account the article goes to
    std::string From;         // the identity as typed, "Name <address>"
    std::string Subject;
    std::string Newsgroups;   // comma separated
    std::string References;   // the replied article's thread path; empty for a new article
    std::string Body;         // the text as typed, lines separated by '\n'
    std::vector<std::string> Attachments;  // full paths, in the order added
};

// Fills msg (which has its lists) from the fields: identity, groups, date,
// body lines, attachments, the header block and the size. A message id the
// record already has is kept (a draft saved again stays the same article,
// and its store checks the record by that id before rewriting it); a record
// without one gets a new one on the sender's domain. Text that is not valid
// UTF-8 is read as Windows-1252, so what goes out as UTF-8 is UTF-8.
void FillComposedMessage(cMessage& msg, const cComposedFields& fields);
// A new record filled from the fields.
cMessageRef ComposeMessage(const cComposedFields& fields);

// ---- Starting a reply or a forward

// The subject with the prefix in front, unless it already begins with the
// prefix in any letter case (blanks at the prefix's end not needed):
// "Re: x" and "RE:x" stay, "x" becomes "Re: x".
std::string PrefixedSubject(const std::string& subject, const std::string& prefix);
// True when the article's Followup-To asks for replies by mail ("poster").
bool FollowupToPoster(const cMessage& source);
// The groups a follow-up goes to: the article's Followup-To when it names
// groups, else its Newsgroups. "poster" is never taken for a group name.
std::string ReplyNewsgroups(const cMessage& source);
// The signature separator: "--" once blanks and control characters around
// it are removed ("-- " and "--" both).
bool IsSignatureSeparator(const std::string& line);
// The quoted article: the attribution line, a line holding only the
// prefix, each body line with the prefix in front up to (not including) the
// signature separator, and one empty line.
cStringList QuoteArticleLines(const cStringList& body, const std::string& attribution,
                              const std::string& quotePrefix);
// QuoteArticleLines of the article's body with the options' attribution
// template ("Message"/"ReplyLine") and quote prefix ("> " by default).
cStringList QuotedArticle(const cMessage& source);
// The text the signature command inserts at the caret: a line break, the
// separator "-- ", then each signature line ended by a line break ('\n').
// Empty when there is no signature.
std::string SignatureInsertText(const cStringList& signature);
// The same for the data folder's "signature.txt".
std::string SignatureInsertText();

// The fields a compose window starts with for a reply or a forward of the
// source article (whose body lines are loaded): the source's account and
// the identity of that account, the prefixed subject ("Message"/
// "ReplyPrefix" or "ForwardPrefix"), the follow-up groups, References :=
// the source's ThreadPath, and, when "Options"/"InsertQuotedArticle" is on,
// the quoted article as the body. Lines of Body are separated by '\n'.
cComposedFields StartReply(const cMessage& source);
cComposedFields StartForward(const cMessage& source);
