#pragma once
// Text in "format=flowed" (RFC 3676) reflowed for reading: a line that ends
// in a blank goes on in the next line of the same quote depth, so each
// paragraph becomes one line that the viewer wraps to its own width.

#include "model/unitStringList.h"

struct cFlowedFormat {
    bool Flowed = false;
    // "delsp=yes": the blank that marks a soft break was added by the
    // sender and goes when the lines are joined.
    bool DelSp = false;
};

// The format of a single-part article from its "Content-Type:" field (its
// header lines as the record keeps them). Multipart articles are reflowed
// by the parser, part by part, so their top field never says "flowed".
cFlowedFormat FlowedFormatOf(const cStringList& headers);

// The lines joined into paragraphs. Quote marks (">" at the start) are
// counted and written back as ">" repeated and one blank; one leading
// blank of space-stuffing is taken off; the signature separator "-- " stays
// a line of its own. Text that is not flowed comes out as it went in,
// but for the space-stuffing.
cStringList ReflowFlowedText(const cStringList& lines, bool delSp);
