#pragma once
// Structured MIME header fields ("Content-Type:", "Content-Disposition:"):
// the field found and unfolded, its main value, and its parameters with
// quoted strings and RFC 2231 extended values, continuations and charsets.

#include "model/unitStringList.h"

#include <string>
#include <string_view>

// The value of the first header field called `name` (without its colon, any
// case), unfolded: the continuation lines that follow it (starting with a
// blank or a tab) are joined on with their line breaks taken out. Leading
// blanks of the value are dropped. Empty when the field is absent.
std::string UnfoldedField(const cStringList& headers, std::string_view name);

// The text before the first ";" of a field value, without surrounding
// blanks, lower-cased: "multipart/mixed", "attachment", "base64".
std::string FieldMainValue(std::string_view field);

struct cMimeParam {
    std::string Value;
    bool Found = false;
    // Written as an RFC 2231 extended value (name*= or name*0*=): already
    // percent-decoded and converted from its charset to UTF-8.
    bool Extended = false;
};

// The parameter `name` (any case) of a field value such as
// `text/plain; charset="utf-8"; format=flowed`. Quoted strings lose their
// quotes and backslashes; a value that is not quoted runs to the next ";".
// RFC 2231 forms win over the plain one: name*=charset'lang'%XX..., and
// name*0=, name*1*=, ... joined in the order of their numbers.
cMimeParam FieldParameter(std::string_view field, std::string_view name);
