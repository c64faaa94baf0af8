#pragma once
// cTask_FetchNzbFile: downloads one file of an NZB by the message ids of its
// segments, whether or not its headers were ever fetched. No group is
// selected: each segment's body is asked for by id (BODY <id>), and the
// bodies go through the series decoder into the downloads folder, under the
// names and with the checks of a series download, over as many connections
// as the account allows. A segment that cannot be had leaves a hole in a
// yEnc file, as a missing part does.
//
// A file that an earlier download brought whole and that is still in the
// downloads folder with the size and CRC it came with is skipped, and the
// log says so.
//
// When the download set holds PAR2 files, faults of a file are logged and
// left to the PAR2 check that follows; otherwise they are reported as a
// series' faults are.

#include "decode/unitNzb.h"
#include "tasks/unitTask_Series.h"

#include <string>
#include <vector>

class cTask_FetchNzbFile : public cTask_Series {
public:
    void SetFile(cNzbFile file, bool faultsLeftToPar2);
    bool BeginOperations() override;
    std::string GetDescription() const override { return "Fetch NZB file"; }
    std::string RowDescription() const override { return "Fetch NZB file: " + File.Subject; }

    // The files the task put into the downloads folder.
    const std::vector<std::string>& DecodedFiles() const { return Decoded; }
    // Faults of the file that were left to the PAR2 check.
    const std::vector<std::string>& Faults() const { return Failed; }
    // The file already downloaded, when the task skipped it; else empty.
    const std::string& PresentFile() const { return Present; }

protected:
    void ShowProgress(int64_t value) override;

private:
    void FetchSegments(const std::string& tempPath);
    bool AlreadyDownloaded();
    std::string FetchingText(int part) const;
    void Deliver(int missing, const std::string& tempPath, class cSeriesDecoder& decoder);

    cNzbFile File;
    bool LeaveFaultsToPar2 = false;
    int64_t ProgressMaximum = 0;
    std::vector<std::string> Decoded;
    std::vector<std::string> Failed;
    std::string Present;
};
