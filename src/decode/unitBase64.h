#pragma once
// Base64 (RFC 2045 alphabet) for attachments and "B" encoded words.
//
// The decoder is a small state machine fed in chunks of any size: line
// breaks and other whitespace are skipped, so a body can be fed line by line
// or in raw blocks. It never fails: characters outside the alphabet are
// skipped, a misplaced "=" is ignored, a quantum cut short at the end gives
// the bytes its characters hold. Any of these sets Malformed(), so a caller
// can tell best effort from clean input. A missing "=" padding is accepted
// quietly (many encoders omit it); text after the padding starts a new
// quantum, as when two encoded blocks are joined.

#include <cstddef>
#include <string>
#include <string_view>

class cBase64Decoder {
public:
    // Most bytes one Feed of `inputLength` characters can produce.
    static constexpr size_t MaxDecodedSize(size_t inputLength) { return (inputLength + 3) / 4 * 3 + 3; }

    // Decodes `input` into `out`, which must hold MaxDecodedSize(input.size())
    // bytes; returns the number written.
    size_t Feed(std::string_view input, char* out);
    // Appends the decoded bytes of `input` to `out`.
    void Feed(std::string_view input, std::string& out);

    // Ends the input: writes what an unfinished quantum holds (at most 2
    // bytes, into `out`) and returns the number written. The decoder is
    // ready for new input afterwards; Malformed() keeps its value.
    size_t Finish(char* out);
    void Finish(std::string& out);

    // True once the input held anything but base64 text, whitespace and
    // correct padding.
    bool Malformed() const { return Malformed_; }
    void Reset() { *this = cBase64Decoder(); }

private:
    unsigned Bits_ = 0;    // the characters of the current quantum, 6 bits each
    unsigned Count_ = 0;   // characters in the current quantum, 0..3
    unsigned Padding_ = 0; // "=" seen after a quantum of 2 or 3 characters
    bool Malformed_ = false;
};

// The whole text at once. `malformed`, when given, tells whether it was.
std::string Base64Decode(std::string_view text, bool* malformed = nullptr);

// Base64 of `data` in one line, with "=" padding.
std::string Base64Encode(std::string_view data);
// Base64 of `data` in lines of 76 characters, each followed by CR LF.
std::string Base64EncodeLines(std::string_view data);
