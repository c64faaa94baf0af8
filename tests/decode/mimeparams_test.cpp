/*
 * Checks the MIME header helpers on field text. FieldParameter runs over a table of fields, and
 * each cMimeParam it returns is compared member by member. UnfoldedField takes raw header lines,
 * finds one field by name and joins its continuation lines. FieldMainValue reduces a field to its
 * lowercased main value.
 */
#include "decode/unitMimeParams.h"

#include <gtest/gtest.h>

namespace {
// Rows cover plain, quoted and backslash-escaped values, and parameter names in any case with
// blanks around "=". They also cover the starred charset'language'percent form, numbered sections
// listed in any order, and damaged input, where whatever can be read is still returned.
TEST(MimeParams, ParametersFollowRfc2045AndRfc2231)
{
    struct Case {
        const char* Field;
        const char* Name;
        const char* Value;
        // False when no parameter of that name exists; every such row also expects an empty Value.
        bool Found;
        // True only when the value came through a starred name. A plain filename*0= / filename*1=
        // sequence stays false, and an unstarred section after a starred first one keeps its
        // percent signs, as in "a b%20c".
        bool Extended;
    } cases[] = {
        {"text/plain; charset=utf-8", "charset", "utf-8", true, false},
        {"text/plain; CHARSET = \"ISO-8859-1\" ; format=flowed", "charset", "ISO-8859-1", true, false},
        {"text/plain; format=flowed", "charset", "", false, false},
        {"multipart/mixed; boundary=\"a;b=c\\\"d\"; x=y", "boundary", "a;b=c\"d", true, false},
        {"multipart/mixed; boundary=\"'()+_,-./:=?'\"", "boundary", "'()+_,-./:=?'", true, false},
        {"attachment; filename=my file.txt", "filename", "my file.txt", true, false},
        {"attachment; filename=\"C:\\dir\\a.txt\"", "filename", "C:\\dir\\a.txt", true, false},
        // "name" is not found inside "filename".
        {"attachment; filename=a.txt", "name", "", false, false},
        {"attachment; filename*=UTF-8''%E2%82%AC-Rechnung%20M%C3%A4rz.bin", "filename",
         "\xE2\x82\xAC-Rechnung M\xC3\xA4rz.bin", true, true},
        {"attachment; filename*=iso-8859-1'de'Gr%FC%DFe.txt", "filename", "Gr\xC3\xBC\xC3\x9F" "e.txt", true, true},
        // Continuations in their numbers' order, the charset from the first.
        {"attachment; filename*1*=M%C3%A4rz.bin; filename*0*=UTF-8''%E2%82%AC-Rechnung%20", "filename",
         "\xE2\x82\xAC-Rechnung M\xC3\xA4rz.bin", true, true},
        {"attachment; filename*0=\"long \"; filename*1=\"name.txt\"", "filename", "long name.txt", true, false},
        {"attachment; filename*0*=utf-8''a%20; filename*1=b%20c", "filename", "a b%20c", true, true},
        // A gap ends the value; a missing first section leaves the plain form.
        {"attachment; filename*0=a; filename*2=c", "filename", "a", true, false},
        {"attachment; filename=plain.txt; filename*1=x", "filename", "plain.txt", true, false},
        // The extended form wins over the plain one, wherever it stands.
        {"attachment; filename=\"fallback.txt\"; filename*=UTF-8''real.txt", "filename", "real.txt", true, true},
        {"multipart/mixed; boundary*=us-ascii'en'b%3Dx", "boundary", "b=x", true, true},
        // Damaged forms: what can be read is kept.
        {"attachment; filename*=%41%4g%4", "filename", "A%4g%4", true, true},
        {"attachment; filename*=unknown-charset''%E9", "filename", "\xE9", true, true},
        {"attachment; filename=\"unterminated", "filename", "unterminated", true, false},
        {"attachment;;; filename", "filename", "", false, false},
        {"", "filename", "", false, false},
    };
    for (const auto& c : cases) {
        const cMimeParam param = FieldParameter(c.Field, c.Name);
        // The field text is streamed into each failure so the failing row can be told apart.
        EXPECT_EQ(param.Value, c.Value) << c.Field;
        EXPECT_EQ(param.Found, c.Found) << c.Field;
        EXPECT_EQ(param.Extended, c.Extended) << c.Field;
    }
}

TEST(MimeParams, FieldsAreFoundAndUnfolded)
{
    // The X- field ends with the wanted name and must not match. Names differ in case, and the
    // tab-led and blank-led lines continue the field before them.
    const cStringList headers = {"X-Content-Type: wrong", "content-type:  multipart/Mixed;", "\tboundary=\"b\";",
                                 " charset=x", "Subject: s", " Content-Disposition: inline"};
    // Blanks after the colon are dropped, but each continuation line is appended with its own
    // leading tab or blank kept.
    EXPECT_EQ(UnfoldedField(headers, "Content-Type"), "multipart/Mixed;\tboundary=\"b\"; charset=x");
    // Only the text before the first ";" is kept, and it is lowercased.
    EXPECT_EQ(FieldMainValue(UnfoldedField(headers, "Content-Type")), "multipart/mixed");
    // A line that starts with a blank continues the field before it.
    EXPECT_EQ(UnfoldedField(headers, "Content-Disposition"), "");
    // Blanks before the value and before the ";" are trimmed as well.
    EXPECT_EQ(FieldMainValue("  Attachment ; filename=x"), "attachment");
}
}
