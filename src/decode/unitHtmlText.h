#pragma once
// The plain-text stand-in of an HTML-only article: what the body list holds
// so that searching, quoting in a reply and the text view still work while
// the viewer shows the HTML itself.

#include "model/unitStringList.h"

// Tags out, character references decoded (UTF-8), runs of white space made
// one blank. Paragraphs, headings, lists and tables break lines; list items
// start with "* "; a blockquote's lines start with "> " per level; <pre>
// keeps its lines. Script, style and the head are dropped.
cStringList HtmlToPlainText(const cStringList& html);
