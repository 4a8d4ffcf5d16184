// Secrets (protection passwords and what is derived from them) are wiped
// before their memory is given back, so no later reader of the heap or a
// crash dump finds them.
#pragma once

#include <cstddef>
#include <string>

/// Overwrites the bytes with zeros in a way the compiler does not drop as a
/// dead store.
void WipeSecret(void* data, size_t size);

/// Overwrites every character the string's buffer holds, also past its end,
/// and leaves it empty.
void WipeText(std::string* text);
void WipeText(std::u16string* text);
