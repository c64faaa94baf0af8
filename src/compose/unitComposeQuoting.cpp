/*
 * Builds the subject, quoted body and signature block of a reply or forward from 8-bit strings,
 * and reads the signature file. Local helpers compare prefixes regardless of ASCII case and find
 * the signature separator. Nothing here keeps state or touches a window.
 */
#include "compose/unitComposeQuoting.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace {

std::string LowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Blanks and control characters around the text count as nothing.
bool IsSignatureLine(const std::string& line)
{
    // Bytes up to the blank are trimmed at both ends, so " -- \r" counts as the separator but "--
    // x" does not.
    size_t first = 0, last = line.size();
    while (first < last && static_cast<unsigned char>(line[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(line[last - 1]) <= ' ') --last;
    return line.compare(first, last - first, "--") == 0;
}

}  // namespace

std::string PrefixedSubject(const std::string& subject, const std::string& prefix)
{
    if (LowerAscii(subject).starts_with(LowerAscii(prefix))) return subject;
    return prefix + subject;
}

cStringList QuotedArticle(const cStringList& body, const std::string& attribution,
                          const std::string& quotePrefix)
{
    // The body lines come next, up to the first separator line, which is left out along with every
    // line after it.
    cStringList lines{attribution, quotePrefix};
    for (const std::string& line : body) {
        if (IsSignatureLine(line)) break;
        lines.push_back(quotePrefix + line);
    }
    return lines;
}

std::string SignatureBlock(const cStringList& signature)
{
    if (signature.empty()) return {};
    std::string block = "\n--\n";
    for (const std::string& line : signature) block += line + "\n";
    return block;
}

cStringList ReadSignatureFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    std::ostringstream text;
    text << file.rdbuf();
    return ListFromText(text.str());
}
