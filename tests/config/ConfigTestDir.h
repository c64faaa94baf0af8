/*
 * Gives each test its own directory under the system temporary folder, removed with all it holds
 * when the object ends, and helpers that write and read whole files as raw bytes.
 */
#pragma once
// A fresh directory per test, removed afterwards, with small file helpers.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <string>

class cConfigTestDir {
public:
    cConfigTestDir()
    {
        std::string name = (std::filesystem::temp_directory_path() / "tidora-config-XXXXXX").string();
        // mkdtemp fills in the six X characters inside the buffer itself, so Path takes the made
        // name; the slash added next lets File join a name by plain concatenation.
        Path = mkdtemp(name.data());
        Path += '/';
    }
    ~cConfigTestDir() { std::filesystem::remove_all(Path); }
    cConfigTestDir(const cConfigTestDir&) = delete;
    cConfigTestDir& operator=(const cConfigTestDir&) = delete;

    std::string File(const std::string& name) const { return Path + name; }

    std::string Path;
};

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
