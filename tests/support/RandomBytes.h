#pragma once
// n bytes of any value, the same for the same seed: file contents for the
// download and decoding tests.

#include <random>
#include <string>

inline std::string RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::string data(n, '\0');
    for (char& c : data) c = static_cast<char>(random());
    return data;
}
