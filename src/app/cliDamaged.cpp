/*
 * Checks each given file with DownloadFaults and reports those with faults on stderr, turning the
 * exit code into ceFailed; a file whose size cannot be read is passed over.
 */
#include "app/cliDamaged.h"

#include "store/unitDownloadedSeries.h"

#include <filesystem>
#include <system_error>

int ReportDamagedFiles(cCliContext& ctx, const std::vector<std::string>& files, int code)
{
    for (const std::string& path : files) {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        const std::string faults = error ? std::string() : DownloadFaults(path, static_cast<int64_t>(size));
        if (faults.empty()) continue;
        CliFail(ctx, "damaged file " + path + ": " + faults);
        code = ceFailed;
    }
    return code;
}
