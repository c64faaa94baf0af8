#pragma once
// The texts a reply or forward starts with, and the signature block: plain
// functions over our 8-bit strings, so the window only places them.

#include "model/unitArticle.h"
#include "model/unitStringList.h"

#include <string>

// The subject of a reply or forward: the source subject unchanged when it
// already begins with the prefix (in any letter case), else the prefix
// followed by it.
std::string PrefixedSubject(const std::string& subject, const std::string& prefix);

// The quoted article: the attribution line, a line holding only the quote
// prefix, then every body line behind the prefix, stopping before the
// signature line ("--" once blanks and control characters around it are
// gone).
cStringList QuotedArticle(const cStringList& body, const std::string& attribution,
                          const std::string& quotePrefix);

// The block inserted for the signature lines: a line break, "--", a line
// break, then each line followed by a line break ('\n' throughout). Empty
// when there are no lines.
std::string SignatureBlock(const cStringList& signature);

// The lines of the signature file; none when it is missing.
cStringList ReadSignatureFile(const std::string& path);
