// Zero-terminated names stored inside a file (a palette file's name, a
// presentation's chart names), read a byte at a time into a fixed field.
#pragma once

#include <cstdint>

#include "input/stream_buffer.h"

namespace hgf {

struct StoredName {
    uint32_t consumed = 0;  // bytes read, the terminator included
    bool fits = true;       // false when the name was longer than the field
    bool cut = false;       // true when the data ended before the 0 byte
};

// Reads bytes from `next` (which answers kEndOfData past the end of the
// data) up to and including the first 0 byte, or to the end of the data.
// The field receives as much of the name as fits and is always terminated;
// the bytes of a longer name are still consumed.  A name that does not fit
// or that the data cuts short must not be opened: the part read can name
// another file.
template <typename Next>
StoredName ReadStoredName(Next next, char *field, uint32_t size) {
    StoredName name;
    uint32_t stored = 0;
    for (;;) {
        const uint16_t b = next();
        if (b == kEndOfData) {  // the data ended inside the name
            name.cut = true;
            break;
        }
        ++name.consumed;
        if (b == 0) break;
        if (stored < size - 1)
            field[stored++] = static_cast<char>(b);
        else
            name.fits = false;
    }
    field[stored] = '\0';
    return name;
}

}  // namespace hgf
