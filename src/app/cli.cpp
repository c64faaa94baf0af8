// tidora-cli: the headless companion of the newsreader, on the same core.

#include "platform/unitPlatformConsole.h"

#include <cstdio>
#include <cstring>

namespace {
const char* const Usage =
    "Usage: tidora-cli --data-dir DIR COMMAND ...\n"
    "\n"
    "The headless companion of Halbrek Tidora, working on the same data directory.\n"
    "\n"
    "Options:\n"
    "  --data-dir DIR   the data directory to work on\n"
    "  --help           show this text\n";
}

int main(int argc, char* argv[])
{
    cConsolePlatform platform;
    SetPlatform(&platform);
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fputs(Usage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    std::fprintf(stderr, "tidora-cli: unknown command '%s'\n%s", argv[1], Usage);
    return 2;
}
