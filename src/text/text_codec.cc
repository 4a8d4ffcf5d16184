/*
 * Converts text between UTF-8 and UTF-16 and checks UTF-8. DecodeUtf8 is the strict decoder behind
 * ReadUtf8Character, which turns its failures into kReplacementCharacter, and behind IsValidUtf8.
 * The Append functions encode one character at a time, and Utf8ToWide and WideToUtf8 wrap them up
 * to the first NUL. Utf8FormCheck is a separate check fed in chunks, which keeps its state between
 * Add calls.
 */
#include "text/text_codec.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The character at *at into *c; false, past the longest start that could
// still have become a character, for a sequence that is not valid.
bool DecodeUtf8(std::string_view text, size_t* at, char32_t* c) {
  const size_t start = *at;
  // Callers keep *at below text.size(), because the lead byte is read without a check.
  const unsigned char lead = static_cast<unsigned char>(text[start]);
  ++*at;
  *c = lead;
  if (lead < 0x80) return true;
  // The ranges of the second byte rule out overlong forms, surrogates and
  // values above U+10FFFF at the earliest byte that shows them.
  size_t length;
  unsigned char low = 0x80, high = 0xBF;
  // 0xC0, 0xC1 and 0xF5 and above are never leads. After 0xE0 the second byte must be at least
  // 0xA0, so E0 A0 80 decodes to U+0800, the smallest three-byte value. After 0xED it must be at
  // most 0x9F, which shuts out the surrogates, and after 0xF4 at most 0x8F, which caps values at
  // U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, *c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, *c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, *c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return false;
  }
  for (size_t k = 1; k < length; ++k) {
    // On failure, *at stays just after the bytes already accepted, so the offending byte is read
    // again as a new lead. A lone 0xC3 at the end moves *at by one.
    if (start + k >= text.size()) return false;
    const unsigned char byte = static_cast<unsigned char>(text[start + k]);
    if (k == 1 ? (byte < low || byte > high) : !IsContinuation(byte)) return false;
    *c = (*c << 6) | (byte & 0x3F);
    ++*at;
  }
  return true;
}

}  // namespace

char32_t ReadUtf8Character(std::string_view text, size_t* at) {
  char32_t c;
  return DecodeUtf8(text, at, &c) ? c : kReplacementCharacter;
}

char32_t ReadUtf16Character(std::u16string_view text, size_t* at) {
  const char32_t c = text[*at];
  ++*at;
  // An unpaired surrogate is returned as it is, and the caller decides what to do with it.
  if (IsHighSurrogate(c) && *at < text.size() && IsLowSurrogate(text[*at])) {
    const char32_t low = text[*at];
    ++*at;
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
  }
  return c;
}

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    // ASCII skips the decoder call.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t c;
    if (!DecodeUtf8(text, &i, &c)) return false;
  }
  return true;
}

// Values of 0x110000 and above append nothing.
void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x110000) {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The value must be below 0x110000. For 0x1F600, subtracting 0x10000 leaves 0xF600, which splits
// into D800+0x3D and DC00+0x200.
void AppendUtf16(char32_t c, std::u16string* out) {
  if (c < 0x10000) {
    out->push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

void AppendUtf8AsUtf16(std::string_view text, std::u16string* out) {
  // Each UTF-8 byte yields at most one UTF-16 unit, so the input size is an upper bound on the
  // units added.
  out->reserve(out->size() + text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      out->push_back(byte);
      ++i;
    } else {
      // A failed decode consumes at least one byte, so the loop always advances and each bad start
      // yields one replacement.
      AppendUtf16(ReadUtf8Character(text, &i), out);
    }
  }
}

void AppendUtf16AsUtf8(std::u16string_view text, std::string* out, char32_t unpaired) {
  out->reserve(out->size() + text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t c = ReadUtf16Character(text, &i);
    // Pairs are already combined by ReadUtf16Character, so any surrogate left here is an unpaired
    // half.
    if (IsSurrogate(c)) c = unpaired;
    AppendUtf8(c, out);
  }
}

bool Utf8ToWide(const std::string& text, std::u16string* wide) {
  std::u16string out;
  // The view over c_str() ends at the first NUL, and the function never reports failure.
  AppendUtf8AsUtf16(std::string_view(text.c_str()), &out);
  *wide = std::move(out);
  return true;
}

std::string WideToUtf8(const std::u16string& text) {
  std::string out;
  AppendUtf16AsUtf8(std::u16string_view(text.c_str()), &out);
  return out;
}

void Utf8FormCheck::Add(const char* data, size_t size) {
  // broken and continuations are kept between calls, so a sequence split across two chunks is
  // checked as one. Once broken is set, the rest is skipped.
  for (size_t i = 0; !broken && i < size; ++i) {
    const auto byte = static_cast<unsigned char>(data[i]);
    if (continuations > 0) {
      // Only the shape of the bytes is checked, not the ranges that DecodeUtf8 enforces.
      if (!IsContinuation(byte)) broken = true;
      --continuations;
    } else if (byte >= 0x80) {
      if ((byte & 0xE0) == 0xC0) {
        continuations = 1;
      } else if ((byte & 0xF0) == 0xE0) {
        continuations = 2;
      } else if ((byte & 0xF8) == 0xF0) {
        continuations = 3;
      } else {
        broken = true;
      }
    } else {
      // Parts are mostly ASCII: many bytes at a time while none has its top
      // bit (sixteen where the processor has SSE2, else eight).
#if defined(__SSE2__)
      while (size - i > 16) {
        // Byte i has just been seen as ASCII, so the block starts at i+1. size - i > 16 guarantees
        // that bytes i+1 to i+16 exist. After i += 16, the loop's ++i moves to the first byte not
        // yet checked.
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
        if (_mm_movemask_epi8(block) != 0) break;
        i += 16;
      }
#endif
      while (size - i > 8) {
        uint64_t block;
        // memcpy avoids an unaligned load, and the mask tests the top bit of all eight bytes at
        // once.
        std::memcpy(&block, data + i + 1, sizeof block);
        if (block & 0x8080808080808080ull) break;
        i += 8;
      }
    }
  }
}

bool HasUtf8Form(std::string_view bytes) {
  // The whole text is fed as one chunk, so the verdict covers a sequence cut off at its end.
  Utf8FormCheck check;
  check.Add(bytes.data(), bytes.size());
  return check.HasUtf8Form();
}
