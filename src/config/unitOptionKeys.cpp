/*
 * Keeps the one process-wide options file behind a mutex and implements the typed option reads and
 * writes on it. Each call copies the shared pointer out under the lock, so the file stays alive
 * for that call even if CloseOptionsFile or OpenOptionsFile runs meanwhile. With no file open,
 * reads give the default and writes return false. A font section is read key by key and written in
 * one rewrite.
 */
#include "config/unitOptionKeys.h"

#include <mutex>

namespace {

std::mutex OptionsLock;
std::shared_ptr<cIniFile> OpenOptions;

// The stored text, or fallback when the key is missing or empty.
std::string TextOr(const cTextOption& option, const char* fallback)
{
    // An empty stored value counts as missing, so a cleared prefix brings back the fallback.
    const std::string stored = option.Read();
    return stored.empty() ? fallback : stored;
}

} // namespace

std::shared_ptr<cIniFile> OpenOptionsFile(const std::string& fileName,
                                          cIniFile::cFailureReporter reporter)
{
    // The file is built and given its reporter before the lock is taken, so no caller can get it
    // without the reporter. The file open before is released once no caller still holds it.
    auto file = std::make_shared<cIniFile>(fileName);
    file->SetFailureReporter(std::move(reporter));
    std::lock_guard guard(OptionsLock);
    OpenOptions = file;
    return file;
}

void CloseOptionsFile()
{
    std::lock_guard guard(OptionsLock);
    OpenOptions.reset();
}

std::shared_ptr<cIniFile> OptionsFile()
{
    std::lock_guard guard(OptionsLock);
    return OpenOptions;
}

bool cBoolOption::Read(const cIniFile& ini) const { return ini.ReadBool(Section, Key, Default); }
bool cBoolOption::Read() const
{
    const auto ini = OptionsFile();
    // The local copy of the pointer keeps the file open for this read.
    return ini ? Read(*ini) : Default;
}
bool cBoolOption::ReadForDialog() const
{
    const auto ini = OptionsFile();
    // Uses DialogDefault instead of Default; for InsertSignature a missing key gives false through
    // Read and true here.
    return ini ? ini->ReadBool(Section, Key, DialogDefault) : DialogDefault;
}
bool cBoolOption::Write(cIniFile& ini, bool value) const
{
    return ini.WriteBool(Section, Key, value);
}
bool cBoolOption::Write(bool value) const
{
    const auto ini = OptionsFile();
    // With no file open, the write is not tried and false is returned.
    return ini && Write(*ini, value);
}

int32_t cIntOption::Read(const cIniFile& ini) const
{
    return ini.ReadInteger(Section, Key, Default);
}
int32_t cIntOption::Read() const
{
    const auto ini = OptionsFile();
    return ini ? Read(*ini) : Default;
}
bool cIntOption::Write(cIniFile& ini, int32_t value) const
{
    return ini.WriteInteger(Section, Key, value);
}
bool cIntOption::Write(int32_t value) const
{
    const auto ini = OptionsFile();
    return ini && Write(*ini, value);
}

std::string cTextOption::Read(const cIniFile& ini) const
{
    return ini.ReadString(Section, Key, Default);
}
std::string cTextOption::Read() const
{
    const auto ini = OptionsFile();
    return ini ? Read(*ini) : Default;
}
std::string cTextOption::ReadForDialog() const
{
    const auto ini = OptionsFile();
    return ini ? ini->ReadString(Section, Key, DialogDefault) : DialogDefault;
}
bool cTextOption::Write(cIniFile& ini, const std::string& value) const
{
    return ini.WriteString(Section, Key, value);
}
bool cTextOption::Write(const std::string& value) const
{
    const auto ini = OptionsFile();
    return ini && Write(*ini, value);
}

std::string ReplyPrefixForCompose() { return TextOr(OptionKeys::ReplyPrefix, "Re: "); }
// The same stored key falls back to "FW: " for compose but "Fw: " in the dialog.
std::string ForwardPrefixForCompose() { return TextOr(OptionKeys::ForwardPrefix, "FW: "); }
std::string QuotePrefixForCompose() { return TextOr(OptionKeys::QuotePrefix, "> "); }
std::string ReplyPrefixForDialog() { return TextOr(OptionKeys::ReplyPrefix, "Re: "); }
std::string ForwardPrefixForDialog() { return TextOr(OptionKeys::ForwardPrefix, "Fw: "); }

cStoredFont LoadStoredFont(const cIniFile& ini, const std::string& section,
                           const cStoredFont& current)
{
    // Name, size, colour and charset ignore current: a missing key gives the cStoredFont default,
    // not the current font's value.
    const cStoredFont defaults;
    cStoredFont font = current;
    font.Name = ini.ReadString(section, "Name", defaults.Name);
    font.Size = ini.ReadInteger(section, "Size", defaults.Size);
    font.Colour = ini.ReadInteger(section, "Colour", defaults.Colour);
    font.Charset = ini.ReadInteger(section, "Charset", defaults.Charset);
    // A style is only ever added: a stored 0 leaves a bold font bold.
    font.Bold = current.Bold || ini.ReadBool(section, "Bold", current.Bold);
    font.Italic = current.Italic || ini.ReadBool(section, "Italic", current.Italic);
    font.Underline = current.Underline || ini.ReadBool(section, "Underline", current.Underline);
    return font;
}

bool SaveStoredFont(cIniFile& ini, const std::string& section, const cStoredFont& font)
{
    // All seven keys are written in one rewrite. Styles are written as "1" or "0" as ReadBool
    // expects, and numbers as decimal text.
    return ini.WriteValues(section, {{"Name", font.Name},
                                     {"Size", std::to_string(font.Size)},
                                     {"Colour", std::to_string(font.Colour)},
                                     {"Charset", std::to_string(font.Charset)},
                                     {"Bold", font.Bold ? "1" : "0"},
                                     {"Italic", font.Italic ? "1" : "0"},
                                     {"Underline", font.Underline ? "1" : "0"}});
}
