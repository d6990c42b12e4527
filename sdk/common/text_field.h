// Fixed-size text fields: NUL-padded, the text cut to leave room for the NUL.
#pragma once
#include <cstddef>
#include <cstring>

namespace zu {

// Copies text into a zeroed field; a null text leaves the field as it is.
template <std::size_t N>
void CopyTextField(char (&field)[N], const char* text) {
    if (!text) return;
    std::size_t n = 0;
    while (n < N - 1 && text[n] != '\0') ++n;
    std::memcpy(field, text, n);
}

}  // namespace zu
