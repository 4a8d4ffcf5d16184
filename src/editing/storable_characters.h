// Which characters a value may hold to be stored in an XML 1.0 part.
#pragma once

#include <string>

/// Finds the first character of a UTF-16 value that no XML 1.0 document can
/// hold: a control character other than tab, LF and CR, U+FFFE, U+FFFF, or
/// an unpaired surrogate (reported as its own code unit). False when every
/// character can be stored.
bool FindUnstorableCharacter(const std::u16string& text, char32_t* found);

/// Why a value holding `character` is refused, e.g. "U+0001 cannot be stored
/// in a document".
std::string UnstorableCharacterReason(char32_t character);
