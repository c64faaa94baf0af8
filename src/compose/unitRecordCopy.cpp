/*
 * Builds a new record from an existing one, field by field, so a task on another thread can own
 * its copy. The copy is created with lists exactly when the source has them. The list contents are
 * then copied by value, so later changes to the source's lists leave the copy untouched.
 */
#include "compose/unitRecordCopy.h"

cMessageRef CopyOfRecord(const cMessage& source)
{
    // Passing HasLists makes the copy's list objects exist in the same case as the source's, which
    // the dereferences at the end rely on.
    cMessageRef copy = cMessageRef::Adopt(NewMessage(source.HasLists()));
    cMessage& m = *copy;
    m.Subject = source.Subject;
    m.From = source.From;
    m.FromName = source.FromName;
    m.FromEmail = source.FromEmail;
    m.FollowupTo = source.FollowupTo;
    m.CC = source.CC;
    m.BCC = source.BCC;
    m.ServerName = source.ServerName;
    m.Newsgroups = source.Newsgroups;
    m.MessageID = source.MessageID;
    m.References = source.References;
    m.ThreadPath = source.ThreadPath;
    m.ThreadDepth = source.ThreadDepth;
    m.ArticleNumber = source.ArticleNumber;
    m.Size = source.Size;
    m.Date = source.Date;
    m.Read = source.Read;
    m.FromMe = source.FromMe;
    m.HasAttachments = source.HasAttachments;
    m.HasBody = source.HasBody;
    m.IsHTML = source.IsHTML;
    m.BodyOffset = source.BodyOffset;
    m.HeadersLen = source.HeadersLen;
    m.BodyLen = source.BodyLen;
    m.HtmlLen = source.HtmlLen;
    m.AttachmentsLen = source.AttachmentsLen;
    m.IndexOffset = source.IndexOffset;
    // Without lists on the source the copy has none either, so only the plain fields and the store
    // position are carried over.
    if (source.HasLists()) {
        *m.Body = *source.Body;
        *m.HtmlBody = *source.HtmlBody;
        *m.Headers = *source.Headers;
        *m.Attachments = *source.Attachments;
    }
    return copy;
}
