#pragma once
// Every key of the options file "Options.ini" with its default, and the one
// options file object that the main window opens at start-up and keeps open.
//
//     if (OptionKeys::ConvertToHTML.Read()) ...
//     OptionKeys::WrapColumnSize.Write(80);
//
// Read() gives the default of the reader that uses the key for what it
// governs; ReadForDialog() gives the options dialog's default, which differs
// for a few keys ("InsertSignature", the printing margins). With no options
// file open, every read gives its default and every write fails.

#include "config/unitIniFile.h"

#include <cstdint>
#include <memory>
#include <string>

// Opens the options file (a missing one reads as empty and is created by the
// first write) and makes it the process-wide one; replaces any open before.
std::shared_ptr<cIniFile> OpenOptionsFile(const std::string& fileName,
                                          cIniFile::cFailureReporter reporter = {});
void CloseOptionsFile();
// The open options file, or null.
std::shared_ptr<cIniFile> OptionsFile();

struct cBoolOption {
    const char* Section;
    const char* Key;
    bool Default;
    bool DialogDefault;
    constexpr cBoolOption(const char* section, const char* key, bool def)
        : cBoolOption(section, key, def, def) {}
    constexpr cBoolOption(const char* section, const char* key, bool def, bool dialogDef)
        : Section(section), Key(key), Default(def), DialogDefault(dialogDef) {}
    bool Read() const;
    bool ReadForDialog() const;
    bool Read(const cIniFile& ini) const;
    bool Write(bool value) const;
    bool Write(cIniFile& ini, bool value) const;
};

struct cIntOption {
    const char* Section;
    const char* Key;
    int32_t Default;
    int32_t Read() const;
    int32_t ReadForDialog() const { return Read(); }
    int32_t Read(const cIniFile& ini) const;
    bool Write(int32_t value) const;
    bool Write(cIniFile& ini, int32_t value) const;
};

struct cTextOption {
    const char* Section;
    const char* Key;
    const char* Default;
    const char* DialogDefault;
    constexpr cTextOption(const char* section, const char* key, const char* def)
        : cTextOption(section, key, def, def) {}
    constexpr cTextOption(const char* section, const char* key, const char* def,
                          const char* dialogDef)
        : Section(section), Key(key), Default(def), DialogDefault(dialogDef) {}
    std::string Read() const;
    std::string ReadForDialog() const;
    std::string Read(const cIniFile& ini) const;
    bool Write(const std::string& value) const;
    bool Write(cIniFile& ini, const std::string& value) const;
};

namespace OptionKeys {

// Page "Options".
inline constexpr cBoolOption ConvertToHTML{"Options", "ConvertToHTML", true};
inline constexpr cBoolOption AutoWrapMessage{"Message", "AutoWrapMessage", true};
inline constexpr cIntOption WrapColumnSize{"Message", "WrapColumnSize", 72};
inline constexpr cBoolOption LimitQuotedLines{"Options", "LimitQuotedLines", false};
inline constexpr cIntOption QuotedLinesLimit{"Options", "QuotedLinesLimit", 6};
inline constexpr cBoolOption FetchHeadersOnEnter{"Options", "FetchHeadersOnEnter", true};
inline constexpr cBoolOption FetchUnreadBodyOnSelect{"Options", "FetchUnreadBodyOnSelect", true};
inline constexpr cBoolOption MarkGroupReadOnExit{"Options", "MarkGroupReadOnExit", false};
// Edited and stored only: links and files open with the system's handler.
inline constexpr cBoolOption UseCustomBrowser{"Options", "UseCustomBrowser", false};
inline constexpr cTextOption CustomBrowserPath{"Options", "CustomBrowserPath", ""};
inline constexpr cBoolOption PrintingUseCustomFont{"Printing", "UseCustomFont", false};
// Centimetres as typed; printing reads "1.00" when missing, the dialog "1".
inline constexpr cTextOption TopMargin{"Printing", "TopMargin", "1.00", "1"};
inline constexpr cTextOption BottomMargin{"Printing", "BottomMargin", "1.00", "1"};
inline constexpr cTextOption LeftMargin{"Printing", "LeftMargin", "1.00", "1"};
inline constexpr cTextOption RightMargin{"Printing", "RightMargin", "1.00", "1"};

// Page "Messages".
// The compose window inserts no signature when the key is missing; the
// dialog shows the box checked.
inline constexpr cBoolOption InsertSignature{"Message", "InsertSignature", false, true};
inline constexpr cBoolOption InsertQuotedArticle{"Options", "InsertQuotedArticle", true};
inline constexpr cBoolOption SpellCheckBeforeSend{"Message", "SpellCheckBeforeSend", true};
// Stored as typed; empty means the reader's own prefix (functions below).
inline constexpr cTextOption ReplyPrefix{"Message", "ReplyPrefix", ""};
inline constexpr cTextOption ForwardPrefix{"Message", "ForwardPrefix", ""};
inline constexpr cTextOption ReplyLine{"Message", "ReplyLine", "$a wrote:"};

// Page "Fonts and colours". Colours: 0x00BBGGRR, or a system colour number
// with the top bit set.
inline constexpr cIntOption SingleQuoteColour{"Colours", "SingleQuote", 3827653};
inline constexpr cIntOption DoubleQuoteColour{"Colours", "DoubleQuote", 10485760};
inline constexpr cIntOption MsgLinkColour{"Colours", "MsgLink", 16711680};
inline constexpr cIntOption DateLineColour{"Colours", "DateLine", 8421376};
inline constexpr cIntOption SubjectLineColour{"Colours", "SubjectLine", 0};
inline constexpr cIntOption HeaderPaneColour{"Colours", "HeaderPane", 15724527};
inline constexpr int32_t SystemWindowColour = INT32_MIN + 5; // 0x80000005
inline constexpr cIntOption MessageBackgroundColour{"Colours", "MessageBackground",
                                                    SystemWindowColour};
inline constexpr cIntOption SignatureColour{"Colours", "Signature", 4227200};

// Page "Headers". (The extra header lines live in "Headers.txt".)
inline constexpr cBoolOption AddAppID{"Options", "AddAppID", true};

// Keys without a dialog control.
inline constexpr cTextOption QuotePrefix{"Message", "QuotePrefix", ""};
inline constexpr cBoolOption GoTheExtraMile{"Options", "GoTheExtraMile", true};
inline constexpr cIntOption LastSelectedPageIndex{"Options", "LastSelectedPageIndex", 0};

// Font sections (keys in cStoredFont below).
inline constexpr const char* InterfaceFontSection = "InterfaceFont";
inline constexpr const char* MsgFontSection = "MsgFont";
inline constexpr const char* PrintingFontSection = "PrintingFont";

} // namespace OptionKeys

// What the compose window uses: the stored prefix, or its own when the key is
// missing or empty.
std::string ReplyPrefixForCompose();   // "Re: "
std::string ForwardPrefixForCompose(); // "FW: "
std::string QuotePrefixForCompose();   // "> "
// What the options dialog shows when the stored prefix is missing or empty.
std::string ReplyPrefixForDialog();    // "Re: "
std::string ForwardPrefixForDialog();  // "Fw: "

// A font as the options file stores it: keys "Name", "Size" (points),
// "Colour", "Charset" and the styles "Bold", "Italic", "Underline".
struct cStoredFont {
    std::string Name = "MS Sans Serif";
    int32_t Size = 8;
    int32_t Colour = 0;
    int32_t Charset = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
};
// Name, size, colour and charset fall back to the defaults above; a style
// stored true is added to the current font's styles, a style stored false
// never removes one.
cStoredFont LoadStoredFont(const cIniFile& ini, const std::string& section,
                           const cStoredFont& current);
bool SaveStoredFont(cIniFile& ini, const std::string& section, const cStoredFont& font);
