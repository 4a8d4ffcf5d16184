// Parts stored as UTF-16. XML allows them (a byte order mark, or the
// declaration's "<?xml" in 16-bit units, tells the byte order), and other
// programs write them; every reader and editor of ours works on UTF-8, so
// such a part is turned into UTF-8 before anything reads it.
#pragma once

#include <string>

/// The byte order a part's first bytes announce.
enum class PartEncoding { kUtf8OrLegacy, kUtf16LittleEndian, kUtf16BigEndian };

/// UTF-16 when the text starts with a UTF-16 byte order mark or with "<?"
/// in 16-bit units; otherwise kUtf8OrLegacy.
PartEncoding DetectPartEncoding(const std::string& bytes);

/// Converts a UTF-16 part (its byte order mark dropped) to UTF-8 in place;
/// false, the text untouched, when it is not UTF-16. An odd last byte is
/// dropped, an unpaired surrogate becomes U+FFFD.
bool ConvertUtf16PartToUtf8(std::string* text);

/// A UTF-16 part made fit to be edited and stored again as UTF-8: converted,
/// and the encoding its declaration names changed to UTF-8, so that every
/// reader takes the stored bytes for what they are. Other texts stay.
void MakeEditablePartText(std::string* text);
