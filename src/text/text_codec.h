// UTF-8 and UTF-16, with one rule for what valid UTF-8 is: the Unicode
// standard's well-formed sequences (no overlong form, no encoded surrogate,
// nothing above U+10FFFF, no cut sequence). Every conversion of the plug-in,
// its platform seam and the command line goes through here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr char32_t kReplacementCharacter = 0xFFFD;

inline bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c < 0xDC00; }
inline bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c < 0xE000; }
inline bool IsSurrogate(char32_t c) { return c >= 0xD800 && c < 0xE000; }

/// The character at *at, which moves past it. A sequence that is not valid
/// UTF-8 gives U+FFFD for its longest start that could still have become a
/// character (at least one byte), as Unicode recommends: "\xE2\x82" followed
/// by "x" is one U+FFFD, an overlong "\xC0\xAF" two.
char32_t ReadUtf8Character(std::string_view text, size_t* at);

/// The character at *at of UTF-16 text, which moves past it: a surrogate pair
/// joined, an unpaired surrogate as its own value.
char32_t ReadUtf16Character(std::u16string_view text, size_t* at);

/// True when the whole text is valid UTF-8 by the rule above.
bool IsValidUtf8(std::string_view text);

/// Appends a code point in UTF-8. A surrogate gets the three-byte form of its
/// own value, which no valid UTF-8 holds, so that a later check can name it;
/// a value above U+10FFFF appends nothing.
void AppendUtf8(char32_t c, std::string* out);

/// Appends a code point in UTF-16 (a surrogate pair above U+FFFF).
void AppendUtf16(char32_t c, std::u16string* out);

/// Appends the whole of a UTF-8 text as UTF-16, NUL bytes included; invalid
/// sequences become U+FFFD.
void AppendUtf8AsUtf16(std::string_view text, std::u16string* out);

/// Appends the whole of a UTF-16 text as UTF-8; an unpaired surrogate becomes
/// `unpaired` (U+FFFD unless a code page's default character is wanted).
void AppendUtf16AsUtf8(std::u16string_view text, std::string* out, char32_t unpaired = kReplacementCharacter);

/// UTF-8 (up to its first NUL) to UTF-16; invalid sequences become U+FFFD.
bool Utf8ToWide(const std::string& text, std::u16string* wide);

/// UTF-16 (up to its first NUL) to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string WideToUtf8(const std::u16string& text);

/// Tells UTF-8 from a legacy code page, over bytes that may arrive in pieces.
/// Looser than IsValidUtf8 on purpose: only lead and continuation bytes are
/// looked at, so a part holding one overlong or surrogate sequence still
/// reads as UTF-8 (that sequence alone turns into U+FFFD later) instead of
/// being re-read, all its other characters with it, as Windows-1252.
struct Utf8FormCheck {
  bool broken = false;
  int continuations = 0;  // still expected for the current sequence
  void Add(const char* data, size_t size);
  bool HasUtf8Form() const { return !broken && continuations == 0; }
};

/// Utf8FormCheck over one whole text; an empty text has the form.
bool HasUtf8Form(std::string_view bytes);
