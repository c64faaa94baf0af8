/*
 * Writes a row's read mark either by rewriting its whole record through the store or by setting
 * only its flag byte through a cReadFlagWriter made at first use; after one failure, every later
 * Write returns false at once.
 */
#include "store/unitReadMarkWriter.h"

#include "platform/unitPlatform.h"

cReadMarkWriter::cReadMarkWriter(cMailbox& store, eHow how) : Store(store), How(how) {}

bool cReadMarkWriter::Write(cMessage& msg, uint8_t read)
{
    if (Failure) return false;
    if (How == eHow::FlagOnly) return WriteFlag(msg, read);
    const uint8_t old = msg.Read;
    msg.Read = read;
    if (Store.ModifyMessage_Soft(&msg)) return true;
    // Puts back the old mark so memory never shows one the store lacks.
    msg.Read = old;
    Failure = true;  // the store has said why
    return false;
}

bool cReadMarkWriter::WriteFlag(cMessage& msg, uint8_t read)
{
    if (!Flags) Flags = std::make_unique<cReadFlagWriter>(Store);
    std::string error;
    switch (Flags->Write(msg.IndexOffset, msg.ArticleNumber, read, error)) {
    case cReadFlagWriter::eResult::Written: msg.Read = read; return true;
    // A replaced record is not a failure: Failure stays unset and later writes go on.
    case cReadFlagWriter::eResult::Replaced: return false;
    case cReadFlagWriter::eResult::Failed: break;
    }
    Failure = true;
    Flags.reset();  // the store's lock goes before the message box comes
    ShowFailure("ModifyMessage_Soft", error);
    return false;
}
