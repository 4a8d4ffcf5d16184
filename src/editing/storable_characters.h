// Which characters a value may hold to be stored in an XML 1.0 part.
#pragma once

#include <string>

/// True for a code point an XML 1.0 document can hold; false for the control
/// characters other than tab, LF and CR, for U+FFFE and U+FFFF, and for a
/// surrogate code point (which no text holds on its own).
bool IsStorableCharacter(char32_t c);

/// Finds the first character of a UTF-16 value that no XML 1.0 document can
/// hold: a control character other than tab, LF and CR, U+FFFE, U+FFFF, or
/// an unpaired surrogate (reported as its own code unit). False when every
/// character can be stored.
bool FindUnstorableCharacter(const std::u16string& text, char32_t* found);

/// Why a value holding `character` is refused, e.g. "U+0001 cannot be stored
/// in a document".
std::string UnstorableCharacterReason(char32_t character);
