#pragma once
// Which links the desktop may open for us. Links come from articles and from
// text the user selects in one, so only web, ftp, news and mail addresses
// go out, and a mail link carries its address alone: parameters such as
// "?attach=" would let an article choose files for the mail client to send.

#include <string>
#include <string_view>

// The link as it may be opened, or empty when it must not be: http, https,
// ftp and news links as they are (a bare "www." name as http), mailto links
// rebuilt from their address. Blanks and control bytes refuse a link.
std::string SafeLinkTarget(std::string_view link);
// "mailto:" and the plain address, or empty when `address` is not one
// (a display name and angle brackets around it are taken off).
std::string MailtoLink(std::string_view address);
