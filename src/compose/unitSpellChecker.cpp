/*
 * Wraps a hunspell engine for the compose window. The constructor settles on a language, opens
 * that language's .aff and .dic pair only when both exist, notes whether the dictionary is Latin-1
 * or UTF-8, and loads the user's word list. Every word passes through ToDictionary or
 * FromDictionary, so the engine always sees the dictionary's encoding. Ignored words live only in
 * the object, while added words go into the engine and onto the end of the word file.
 * SpellingWords and IsQuotedLine decide what the highlighter, the pop-up menu and the dialog
 * check.
 */
#include "compose/unitSpellChecker.h"

#include "config/unitIniFile.h"
#include "model/unitAppPaths.h"
#include "uikit/unitQtStrings.h"

#include <hunspell/hunspell.hxx>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

namespace {

// Used whenever an empty directory is passed.
const char* const SystemDictionaryDir = "/usr/share/hunspell";
const char* const DefaultLanguage = "en_US";

QString DictionaryDir(const QString& dir)
{
    return dir.isEmpty() ? QString::fromLatin1(SystemDictionaryDir) : dir;
}

QString UserWordsPath() { return PathText(AppPaths().DataDir) + QStringLiteral("userwords.txt"); }
std::string SettingsPath() { return AppPaths().DataDir + "Spell.ini"; }

}  // namespace

cSpellChecker::cSpellChecker(const QString& language, const QString& dictionaryDir)
{
    const QString dir = DictionaryDir(dictionaryDir);
    // Example: with no language passed and neither the stored nor the locale's language installed,
    // Lang becomes "en_US"; if en_US.aff is also missing, the check below clears Lang and Engine
    // stays null.
    Lang = language.isEmpty() ? ChooseLanguage(dir) : language;
    const QString base = dir + QLatin1Char('/') + Lang;
    // Either file missing leaves the checker not ready, with an empty language.
    if (!QFile::exists(base + QStringLiteral(".aff")) || !QFile::exists(base + QStringLiteral(".dic"))) {
        Lang.clear();
        return;
    }
    Engine = std::make_unique<Hunspell>(PathBytes(base + QStringLiteral(".aff")).c_str(),
                                        PathBytes(base + QStringLiteral(".dic")).c_str());
    // Upper-casing lets both spellings match whatever case the dictionary uses, e.g. "iso8859-1"
    // becomes "ISO8859-1".
    const QString encoding = QString::fromStdString(Engine->get_dict_encoding()).toUpper();
    Latin1 = encoding == QStringLiteral("ISO8859-1") || encoding == QStringLiteral("ISO-8859-1");
    LoadUserWords();
}

cSpellChecker::~cSpellChecker() = default;

// The stored choice wins, then the locale's name (e.g. "de_DE"), each only when installed;
// otherwise the default is returned even if not installed, and the constructor then finds no
// files.
QString cSpellChecker::ChooseLanguage(const QString& dictionaryDir) const
{
    const QStringList installed = InstalledLanguages(dictionaryDir);
    for (const QString& wanted : {StoredLanguage(), QLocale::system().name()})
        if (!wanted.isEmpty() && installed.contains(wanted)) return wanted;
    return QString::fromLatin1(DefaultLanguage);
}

QStringList cSpellChecker::InstalledLanguages(const QString& dictionaryDir)
{
    QStringList languages;
    const QDir dir(DictionaryDir(dictionaryDir));
    for (const QString& aff : dir.entryList({QStringLiteral("*.aff")}, QDir::Files, QDir::Name)) {
        // chopped(4) drops ".aff", so "en_US.aff" gives "en_US"; it is listed only when
        // "en_US.dic" also exists.
        const QString language = aff.chopped(4);
        if (dir.exists(language + QStringLiteral(".dic"))) languages << language;
    }
    return languages;
}

QString cSpellChecker::StoredLanguage()
{
    // A missing file or key gives the empty default.
    const cIniFile settings(SettingsPath());
    return QString::fromStdString(settings.ReadString("Spelling", "Language", ""));
}

bool cSpellChecker::StoreLanguage(const QString& language)
{
    cIniFile settings(SettingsPath());
    return settings.WriteString("Spelling", "Language", Utf8Bytes(language));
}

void cSpellChecker::LoadUserWords()
{
    QFile file(UserWordsPath());
    // A missing word file just means the user has added no words yet.
    if (!file.open(QIODevice::ReadOnly)) return;
    // Lines are split on '\n' and trimmed, so CR LF endings and blank lines do no harm.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString word = QString::fromUtf8(line).trimmed();
        if (!word.isEmpty()) Engine->add(ToDictionary(word));
    }
}

std::string cSpellChecker::ToDictionary(const QString& word) const
{
    return (Latin1 ? word.toLatin1() : word.toUtf8()).toStdString();
}

QString cSpellChecker::FromDictionary(const std::string& word) const
{
    const QByteArray bytes = QByteArray::fromStdString(word);
    return Latin1 ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
}

bool cSpellChecker::Check(const QString& word) const
{
    // Ignored words match exactly, so ignoring "Colour" does not cover "colour".
    if (!Engine || Ignored.contains(word)) return true;
    // A word the dictionary's encoding cannot hold is not judged.
    if (Latin1 && QString::fromLatin1(word.toLatin1()) != word) return true;
    return Engine->spell(ToDictionary(word));
}

QStringList cSpellChecker::Suggest(const QString& word) const
{
    QStringList suggestions;
    if (!Engine) return suggestions;
    for (const std::string& s : Engine->suggest(ToDictionary(word))) suggestions << FromDictionary(s);
    return suggestions;
}

void cSpellChecker::Ignore(const QString& word) { Ignored.insert(word); }

bool cSpellChecker::AddWord(const QString& word, QString& error)
{
    // The engine learns the word only when ready, but Ignored always takes it, so Check accepts it
    // from now on; the file is appended even without a dictionary.
    if (Engine) Engine->add(ToDictionary(word));
    Ignored.insert(word);
    QFile file(UserWordsPath());
    // Append creates the file when absent; one UTF-8 word per line is the form LoadUserWords reads
    // back.
    if (!file.open(QIODevice::Append) || file.write(word.toUtf8() + '\n') < 0 || !file.flush()) {
        error = file.errorString();
        return false;
    }
    return true;
}

QList<QPair<int, int>> SpellingWords(const QString& text)
{
    // A word is a run of letters, digits or underscores, optionally followed by parts joined with
    // an apostrophe or right single quote and made of letters only, so "don't" is one match.
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}_]+(?:['\\x{2019}][\\p{L}]+)*"));
    static const QRegularExpression notAWord(QStringLiteral("[\\p{N}_]"));
    QList<QPair<int, int>> words;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        // A match holding any digit or underscore is dropped, e.g. "file_2" or "abc123", while
        // "naïve" is kept.
        if (!match.captured().contains(notAWord)) words.append({int(match.capturedStart()), int(match.capturedLength())});
    }
    return words;
}

// Only the first character counts: " > text" with a leading blank is checked.
bool IsQuotedLine(const QString& line) { return line.startsWith(QLatin1Char('>')); }
