// Whole articles into ParseMessageFile. Besides crashes and sanitizer
// reports it stops on any file written outside the downloads and temp
// folders: the data folder sits two levels down in a scratch folder, so
// names that climb out of it would show up there.

#include "FuzzSilentPlatform.h"
#include "decode/unitParseMessage.h"
#include "model/unitAppPaths.h"
#include "platform/unitPlatform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {
struct cScratch {
    fs::path Top, Data, Article;
    cScratch()
    {
        char pattern[] = "/tmp/tidora-fuzz-parse-XXXXXX";
        Top = mkdtemp(pattern);
        Data = Top / "outer" / "data";
        fs::create_directories(Data / "Downloads");
        fs::create_directories(Data / "Temp");
        Article = Top / "article.txt";
        SetAppPaths(Data.string());
    }
};

cScratch& Scratch()
{
    static cSilentPlatform platform;
    static cScratch scratch;
    SetPlatform(&platform);
    return scratch;
}

// Only the article, the data folder and its two folders may exist, and
// files only in Downloads; Temp must be empty again.
void CheckNothingEscaped(const cScratch& s)
{
    for (const auto& entry : fs::recursive_directory_iterator(s.Top)) {
        const fs::path& p = entry.path();
        const bool expected = p == s.Article || p == s.Top / "outer" || p == s.Data || p == s.Data / "Downloads" ||
                              p == s.Data / "Temp" || p.parent_path() == s.Data / "Downloads";
        if (!expected) {
            std::fprintf(stderr, "file written outside the downloads folder: %s\n", p.c_str());
            std::abort();
        }
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cScratch& s = Scratch();
    std::ofstream(s.Article, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    cMessageRef msg = cMessageRef::Adopt(NewMessage(true));
    try {
        ParseMessageFile(s.Article.string(), msg.get());
    } catch (const cParseMessageError&) {
        // Only an article file that cannot be read ends a parse; bad MIME
        // structure is read as far as it goes.
        std::abort();
    }
    CheckNothingEscaped(s);
    for (const auto& entry : fs::directory_iterator(s.Data / "Downloads")) fs::remove(entry.path());
    return 0;
}
