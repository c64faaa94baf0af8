#pragma once
// What the yEnc data kernels share: the scalar step that every vector kernel
// falls back to for the rare hard blocks, the block plan computed from the
// masks of "=", CR and LF, and the table that packs kept bytes together.

#include "decode/unitYEnc.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The scalar rules from `pos` up to `limit` (bytes up to `length` may be
// looked at). Stops early at a "=y" line, or at a line-start "=" that is the
// last byte of the input, leaving `pos` at that "=". Returns the new output
// end.
uint8_t* YEncScalarRange(const uint8_t* in, size_t& pos, size_t limit, size_t length, uint8_t* out,
                         cYEncKernelState& state);

// The scalar step on a copy, so the kernel's own state never has its
// address taken and stays in registers.
inline uint8_t* ScalarStep(const uint8_t* in, size_t& pos, size_t limit, size_t length, uint8_t* out,
                           cYEncKernelState& state)
{
    cYEncKernelState copy = state;
    out = YEncScalarRange(in, pos, limit, length, out, copy);
    state = copy;
    return out;
}

// True when the scalar step has stopped short (keyword line or undecided
// line-start "="), so the kernel must return.
inline bool YEncStoppedShort(size_t pos, size_t limit, const cYEncKernelState& state)
{
    return state.KeywordLine || pos < limit;
}

// For one block of W bytes (W = bits of M), with bit i of a mask set when
// byte i is that character: the bytes to remove and the bytes that an "="
// escapes. False when the block needs the scalar step: an "=" at a line
// start (maybe a keyword line), or an "=" that is itself escaped. Updates
// the carried state only on success.
template <class M>
inline bool YEncPlanBlock(M eq, M cr, M lf, cYEncKernelState& state, M& remove, M& escaped)
{
    const M carry = state.Escape ? 1 : 0;
    const M lineStart = static_cast<M>(lf << 1) | (state.LineStart ? 1 : 0);
    if (eq & (lineStart | static_cast<M>(eq << 1) | carry)) return false;
    const M crlf = cr | lf;
    escaped = (static_cast<M>(eq << 1) | carry) & static_cast<M>(~crlf);
    remove = eq | crlf;
    constexpr int Top = sizeof(M) * 8 - 1;
    state.Escape = (eq >> Top) & 1;
    state.LineStart = (lf >> Top) & 1;
    return true;
}

// For each 8-bit mask of bytes to keep: their indices in order.
extern const std::array<std::array<uint8_t, 8>, 256> YEncPackTable;

size_t YEncDecodeSsse3(const uint8_t* in, size_t length, uint8_t* out, size_t& consumed,
                       cYEncKernelState& state);
size_t YEncDecodeAvx2(const uint8_t* in, size_t length, uint8_t* out, size_t& consumed,
                      cYEncKernelState& state);
size_t YEncDecodeAvx512(const uint8_t* in, size_t length, uint8_t* out, size_t& consumed,
                        cYEncKernelState& state);
