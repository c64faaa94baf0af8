/*
 * Copies a record's fields one assignment at a time into another record, so a task can work on its
 * own copy while the shared one keeps changing.
 */
#include "model/unitArticleCopy.h"

void CopyMessageFields(const cMessage& from, cMessage& to)
{
    // Only the fields listed here reach `to`; the target keeps its own reference count and lists,
    // and a field added to the record stays uncopied until it gets a line here.
    to.Subject = from.Subject;
    to.From = from.From;
    to.FromName = from.FromName;
    to.FromEmail = from.FromEmail;
    to.FollowupTo = from.FollowupTo;
    to.CC = from.CC;
    to.BCC = from.BCC;
    to.ServerName = from.ServerName;
    to.Newsgroups = from.Newsgroups;
    to.MessageID = from.MessageID;
    to.References = from.References;
    to.ThreadPath = from.ThreadPath;
    to.ThreadDepth = from.ThreadDepth;
    to.ArticleNumber = from.ArticleNumber;
    to.Size = from.Size;
    to.Date = from.Date;
    to.Read = from.Read;
    to.FromMe = from.FromMe;
    to.HasAttachments = from.HasAttachments;
    to.HasBody = from.HasBody;
    to.IsHTML = from.IsHTML;
    to.BodyOffset = from.BodyOffset;
    to.HeadersLen = from.HeadersLen;
    to.BodyLen = from.BodyLen;
    to.HtmlLen = from.HtmlLen;
    to.AttachmentsLen = from.AttachmentsLen;
    to.IndexOffset = from.IndexOffset;
    to.SeriesParts = from.SeriesParts;
    to.Incomplete = from.Incomplete;
}
