#pragma once
// cTask_FetchBody: fetches what the user wants to read or download for one
// record of the message list. An ordinary article is fetched whole, parsed
// (text, HTML part, attachments saved to the downloads folder) and stored
// anew in the group's store. A binary series (a record whose SeriesParts
// lists its parts) has the bodies of its parts fetched in order and decoded
// into one file in the downloads folder as they arrive: yEnc parts at their
// offsets with their CRCs checked, uuencoded text line by line.
//
// The record is shared with the list row, so the task parses into a copy
// of its own and hands the result to the shared record on the user-interface
// thread.

#include "model/unitArticle.h"
#include "tasks/unitTask_Series.h"

#include <string>
#include <vector>

class cTask_FetchBody : public cTask_Series {
public:
    // Takes a reference to the record, given back when the task ends.
    void SetMessage(cMessage* msg);
    // A series downloaded with PAR2 files: its faults are logged and left
    // to the PAR2 check queued after it, so the queue goes on to the check.
    void LeaveFaultsToPar2() { FaultsLeftToPar2 = true; }
    void AttachEvents() override;
    bool BeginOperations() override;
    std::string GetDescription() const override { return "Fetch body"; }
    std::string RowDescription() const override { return Msg ? "Fetch body: " + Msg->Subject : GetDescription(); }

    // Series: the files the task put into the downloads folder.
    const std::vector<std::string>& DecodedFiles() const { return Decoded; }

protected:
    void ShowProgress(int64_t value) override;

private:
    void FetchArticle(const std::string& tempPath);
    void FetchSeries(const std::string& tempPath);
    std::string FetchingText(size_t index, size_t total) const;
    bool StoreArticle(cMessage& fetched);

    cMessageRef Msg;
    bool FaultsLeftToPar2 = false;
    int64_t ProgressMaximum = 0;
    std::vector<std::string> Decoded;
};
