#pragma once
// The spell checker of the compose window: hunspell with a dictionary of the
// system (<dir>/<language>.aff and .dic), the user's own words kept in
// "userwords.txt" in the data directory, and words ignored for the session.
// The language is the one chosen in the spelling options ("Spell.ini" in
// the data directory), else the locale's when a dictionary for it exists,
// else American English. Without any dictionary the checker is not ready
// and takes every word as right.

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class Hunspell;

class cSpellChecker {
public:
    // Opens the dictionary of language in dictionaryDir; an empty language
    // picks one as described above.
    explicit cSpellChecker(const QString& language = {}, const QString& dictionaryDir = {});
    ~cSpellChecker();

    bool Ready() const { return Engine != nullptr; }
    QString Language() const { return Lang; }

    // True for a right word, an ignored one and any word while not ready.
    bool Check(const QString& word) const;
    QStringList Suggest(const QString& word) const;
    // Taken as right until the window closes.
    void Ignore(const QString& word);
    // Taken as right from now on, kept in the user's word list. False with
    // the reason when the list could not be written (the word is still
    // taken for this session).
    bool AddWord(const QString& word, QString& error);

    // The languages with a dictionary in the directory, sorted.
    static QStringList InstalledLanguages(const QString& dictionaryDir = {});
    // The language stored by the spelling options; empty when none.
    static QString StoredLanguage();
    static bool StoreLanguage(const QString& language);

private:
    QString ChooseLanguage(const QString& dictionaryDir) const;
    void LoadUserWords();
    std::string ToDictionary(const QString& word) const;
    QString FromDictionary(const std::string& word) const;

    std::unique_ptr<Hunspell> Engine;
    QString Lang;
    bool Latin1 = false;  // the dictionary's encoding; UTF-8 otherwise
    QSet<QString> Ignored;
};

// The words of a text for spelling: runs of letters, with apostrophes
// inside; each as (start, length). Words with digits or underscores are
// left out (names, numbers, file names).
QList<QPair<int, int>> SpellingWords(const QString& text);
// Quoted lines (beginning with ">") are not checked.
bool IsQuotedLine(const QString& line);
