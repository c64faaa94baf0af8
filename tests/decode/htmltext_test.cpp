/*
 * Table test for HtmlToPlainText, which turns HTML lines into text lines that read like an
 * article. Tags are removed and white space collapses to one blank. Block elements and breaks
 * start new lines, references are decoded, list items get "* " and blockquotes "> " per level.
 * Anything that is not a valid tag or reference is kept as text. Head, script and style content is
 * dropped, even when a script is never closed.
 */
#include "decode/unitHtmlText.h"

#include <gtest/gtest.h>

namespace {
TEST(HtmlText, TagsGoAndTheTextReadsLikeAnArticle)
{
    struct Case {
        const char* What;
        cStringList Html;
        cStringList Expected;
    } cases[] = {
        {"white space is one blank", {"<p>one   two", "three</p>"}, {"one two three"}},
        {"paragraphs and breaks", {"<p>a</p><p>b<br>c</p><div>d</div>"}, {"a", "", "b", "c", "", "d"}},
        {"references", {"&lt;a&gt; &amp; &quot;q&quot; &#65;&#x42;&#X43; &euro;&nbsp;&hellip;"},
         {"<a> & \"q\" ABC \xE2\x82\xAC \xE2\x80\xA6"}},
        {"what is no reference stays", {"AT&T &unknown; &#xZZ; & ;"}, {"AT&T &unknown; &#xZZ; & ;"}},
        {"bad code points", {"&#0;&#xD800;&#99999999;"}, {"\xEF\xBF\xBD\xEF\xBF\xBD&#99999999;"}},
        {"lists", {"<ul><li>one<li>two</ul>after"}, {"* one", "* two", "", "after"}},
        {"quotes by level", {"<blockquote>a<blockquote>b</blockquote>c</blockquote>d"},
         {"> a", ">", ">> b", ">", "> c", "", "d"}},
        {"pre keeps its lines", {"<pre>a  b", "  c</pre>"}, {"a  b", "  c"}},
        {"dropped elements", {"<head><title>t</title></head><SCRIPT>x<y</script><style>s</style>z"}, {"z"}},
        {"comments and doctype", {"<!DOCTYPE html><!-- <p>no</p> -->yes"}, {"yes"}},
        {"a lone <", {"a < b <3"}, {"a < b <3"}},
        {"attributes with >", {"<a href=\"x>y\" title='>'>link</a>"}, {"link"}},
        {"table cells", {"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>"}, {"a b", "c"}},
        {"unclosed script", {"text<script>never closed"}, {"text"}},
        {"nothing", {}, {}},
    };
    // What is streamed so a failure names its case.
    for (const auto& c : cases) EXPECT_EQ(HtmlToPlainText(c.Html), c.Expected) << c.What;
}
}
