#pragma once
// Header lines of the user's own articles that every reader decodes: text
// that is not plain printable ASCII becomes RFC 2047 encoded words in UTF-8
// (Q while it is not much longer than B), and every line is folded to at most
// MaxHeaderLineLength characters. Folding never splits a UTF-8 character or
// an encoded word. DecodeEncodedWords (unitNewsUtils.h) gives the text back.

#include "model/unitStringList.h"

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr size_t MaxHeaderLineLength = 78;

// True when the text cannot go out as it stands: a byte above 127, a
// control character, "=?" (a reader would take it for an encoded word), or a
// blank at its start or end (servers and readers trim those).
bool HeaderTextNeedsEncoding(std::string_view text);

// The lines of the header "name: text" for an unstructured value such as
// the Subject: plain and folded at its blanks when it can be, else encoded
// words. Continuation lines begin with a blank.
cStringList EncodeTextHeader(const std::string& name, const std::string& text);

// The lines of an address header ("From") for "Display Name <address>" or
// "address (Display Name)": the display name as for EncodeTextHeader, the
// address as it is. An address without a name goes out as it is.
cStringList EncodeAddressHeader(const std::string& name, const std::string& address);
