/*
 * Turns a document-protection request into the settings part's protection element. A password is
 * cut to 15 UTF-16 units and reduced to a 32-bit legacy key by table-driven mixing. The key's hex
 * text is put behind a salt, hashed with SHA-512 and rehashed 100000 times with a round counter,
 * and digest and salt are base64-encoded. ProtectionAttributes lists the element's attributes;
 * BuildProtectionElement renders them as text, while StageDocumentProtection hands them to the
 * settings patcher and stages the patched part. StageProtection chains hashing and staging.
 */
#include "editing/protection.h"

#include <cstring>
#include <vector>

#include "editing/protection_kinds.h"
#include "editing/settings_patcher.h"
#include "editing/xml_escaping.h"
#include "package/package_reader.h"
#include "package/part_encoding.h"
#include "platform/platform.h"
#include "text/secret_wiping.h"

namespace {

// Longer passwords are cut to this many units before keying, so two passwords sharing their first
// 15 units get the same key and verifier.
constexpr size_t kMaxPasswordUnits = 15;
constexpr size_t kSaltSize = 16;
constexpr size_t kDigestSize = 64;
// Must stay equal to the cryptSpinCount text in ProtectionAttributes, or the stored hash would not
// match the count written beside it.
constexpr uint32_t kSpinCount = 100000;

// Indexed by the clamped password length minus one; it seeds the key's high word.
constexpr uint16_t kInitialCode[kMaxPasswordUnits] = {
    0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C, 0x0E10, 0xF1CE, 0x313E,
    0x1872, 0xE139, 0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3,
};

// One row per password position and one column per low bit of a byte. Rows are picked from the
// end, so a password's last byte always uses the last row.
constexpr uint16_t kEncryptionMatrix[kMaxPasswordUnits][7] = {
    {0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09}, {0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7, 0x9DCF, 0x2BBF},
    {0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0}, {0x0375, 0x06EA, 0x0DD4, 0x1BA8, 0x3750, 0x6EA0, 0xDD40},
    {0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5}, {0x6F45, 0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A},
    {0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC, 0x5FD9}, {0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0},
    {0xB861, 0x60E3, 0xC1C6, 0x93AD, 0x377B, 0x6EF6, 0xDDEC}, {0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10},
    {0xAA51, 0x4483, 0x8906, 0x022D, 0x045A, 0x08B4, 0x1168}, {0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C},
    {0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD}, {0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373, 0x06E6, 0x0DCC},
    {0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4},
};

// Rotates left within 15 bits: bit 14 wraps to bit 0 and bit 15 is dropped, e.g. 0x4001 becomes
// 0x0003.
uint16_t Rotate15(uint16_t v) { return static_cast<uint16_t>(((v >> 14) & 1) | ((v << 1) & 0x7FFF)); }

}  // namespace

// Each 3 input bytes become 4 alphabet characters. For the single byte 'f' (0x66) the group is
// 0x660000, giving indices 25 and 32, so "Zg==".
std::string EncodeBase64(const unsigned char* data, size_t size) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters per started group of three, e.g. 4 bytes reserve 8.
  out.reserve((size + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    uint32_t group = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
    out.push_back(kAlphabet[(group >> 18) & 0x3F]);
    out.push_back(kAlphabet[(group >> 12) & 0x3F]);
    out.push_back(kAlphabet[(group >> 6) & 0x3F]);
    out.push_back(kAlphabet[group & 0x3F]);
  }
  // One leftover byte yields two characters plus two pads; two leftover bytes yield three plus one
  // pad.
  if (size - i == 1) {
    uint32_t group = uint32_t{data[i]} << 16;
    out.push_back(kAlphabet[(group >> 18) & 0x3F]);
    out.push_back(kAlphabet[(group >> 12) & 0x3F]);
    out += "==";
  } else if (size - i == 2) {
    uint32_t group = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8);
    out.push_back(kAlphabet[(group >> 18) & 0x3F]);
    out.push_back(kAlphabet[(group >> 12) & 0x3F]);
    out.push_back(kAlphabet[(group >> 6) & 0x3F]);
    out.push_back('=');
  }
  return out;
}

uint32_t ComputeLegacyPasswordKey(const std::u16string& password) {
  // An empty password short-circuits to key 0, which ComputeProtectionHashWithSalt never reaches
  // because it rejects empty input first.
  const size_t n = password.size() < kMaxPasswordUnits ? password.size() : kMaxPasswordUnits;
  if (n == 0) return 0;
  unsigned char bytes[kMaxPasswordUnits] = {};
  for (size_t i = 0; i < n; ++i) {
    const char16_t unit = password[i];
    const unsigned char low = static_cast<unsigned char>(unit & 0xFF);
    // A unit whose low byte is zero falls back to its high byte, so U+0100 and U+0001 both give
    // byte 1.
    bytes[i] = low != 0 ? low : static_cast<unsigned char>(unit >> 8);
  }

  uint16_t high = kInitialCode[n - 1];
  for (size_t i = 0; i < n; ++i) {
    const size_t row = kMaxPasswordUnits - n + i;
    for (int bit = 0; bit < 7; ++bit) {
      // Only bits 0 to 6 of each byte select rows; bit 7 never changes the high word.
      if (bytes[i] & (1u << bit)) high ^= kEncryptionMatrix[row][bit];
    }
  }

  uint16_t low = 0;
  // Folds the bytes from last to first, rotating before each XOR; every result stays below 0x8000.
  for (size_t i = n; i-- > 0;) low = static_cast<uint16_t>(Rotate15(low) ^ bytes[i]);
  // The length is folded in last, then a fixed constant is XORed, which may set bit 15.
  low = static_cast<uint16_t>(Rotate15(low) ^ n);
  low ^= 0xCE4B;

  // The byte copy of the password is wiped before returning.
  WipeSecret(bytes, sizeof bytes);
  return (uint32_t{high} << 16) | low;
}

// The hash input is the 16 salt bytes followed by 16 bytes of key text.
ProtectionHash ComputeProtectionHashWithSalt(const std::u16string& password, const unsigned char salt[16]) {
  ProtectionHash result;
  if (password.empty()) return result;

  // The key's bytes, least significant first, as upper-case hex in UTF-16LE,
  // behind the salt.
  static const char kHexDigits[] = "0123456789ABCDEF";
  uint32_t key = ComputeLegacyPasswordKey(password);
  unsigned char input[kSaltSize + 16];
  std::memcpy(input, salt, kSaltSize);
  // For key 0x64CEED7E the bytes 7E, ED, CE, 64 give the text "7EEDCE64", each digit followed by a
  // zero byte.
  for (int i = 0; i < 4; ++i) {
    const unsigned byte = (key >> (8 * i)) & 0xFF;
    unsigned char* at = input + kSaltSize + 4 * i;
    at[0] = static_cast<unsigned char>(kHexDigits[byte >> 4]);
    at[1] = 0;
    at[2] = static_cast<unsigned char>(kHexDigits[byte & 0xF]);
    at[3] = 0;
  }
  WipeSecret(&key, sizeof key);

  // Each round hashes the previous 64-byte digest followed by a 4-byte round counter.
  unsigned char block[kDigestSize + 4];
  unsigned char digest[kDigestSize];
  // A failed SHA-512 call stops the loop and leaves the result empty.
  bool ok = Sha512(input, sizeof input, block);
  WipeSecret(input, sizeof input);
  for (uint32_t i = 0; ok && i < kSpinCount; ++i) {
    // Little-endian counter: round 258 writes 02 01 00 00.
    block[kDigestSize + 0] = static_cast<unsigned char>(i & 0xFF);
    block[kDigestSize + 1] = static_cast<unsigned char>((i >> 8) & 0xFF);
    block[kDigestSize + 2] = static_cast<unsigned char>((i >> 16) & 0xFF);
    block[kDigestSize + 3] = static_cast<unsigned char>((i >> 24) & 0xFF);
    ok = Sha512(block, sizeof block, digest);
    std::memcpy(block, digest, kDigestSize);
  }
  WipeSecret(digest, sizeof digest);
  // The last round's digest sits in the block's first 64 bytes: 88 base64 characters for the hash
  // and 24 for the salt.
  if (ok) {
    result.hash = EncodeBase64(block, kDigestSize);
    result.salt = EncodeBase64(salt, kSaltSize);
  }
  WipeSecret(block, sizeof block);
  return result;
}

// Out is reset first, so every failure leaves it empty; an empty password succeeds with no hash,
// meaning protection without a password.
bool ComputeProtectionHash(const std::u16string& password, ProtectionHash* out) {
  *out = ProtectionHash();
  if (password.empty()) return true;
  unsigned char salt[kSaltSize];
  if (!SecureRandomBytes(salt, sizeof salt)) return false;
  *out = ComputeProtectionHashWithSalt(password, salt);
  // A password must never turn into protection without one.
  return !out->hash.empty();
}

namespace {

// The protection element's attributes by local name, in the order Word writes them.
std::vector<std::pair<std::string, std::string>> ProtectionAttributes(const std::string& editValue,
                                                                      const ProtectionHash& hash) {
  // Edit value and enforcement are always present; the crypt attributes follow only when a hash
  // exists.
  std::vector<std::pair<std::string, std::string>> attributes = {{"edit", editValue}, {"enforcement", "1"}};
  if (!hash.hash.empty()) {
    attributes.insert(attributes.end(), {{"cryptProviderType", "rsaAES"},
                                         {"cryptAlgorithmClass", "hash"},
                                         {"cryptAlgorithmType", "typeAny"},
                                         {"cryptAlgorithmSid", "14"},
                                         {"cryptSpinCount", "100000"},
                                         {"hash", hash.hash},
                                         {"salt", hash.salt}});
  }
  return attributes;
}

}  // namespace

std::string BuildProtectionElement(const std::string& editValue, const ProtectionHash& hash) {
  std::string element;
  for (const auto& [name, value] : ProtectionAttributes(editValue, hash)) {
    // Values are escaped for a double-quoted attribute; base64 text such as "H+/=" passes through
    // unchanged.
    element += " w:" + name + "=\"" + EscapeXmlAttribute(value, '"') + "\"";
  }
  return "<w:documentProtection" + element + "/>";
}

bool StageDocumentProtection(StagedPackage* package, const std::string& kind, const ProtectionHash& hash) {
  // The remove kind is decided before the lookup, so its own table entry never supplies an edit
  // value.
  const bool remove = kind == kNoProtection;
  std::vector<std::pair<std::string, std::string>> attributes;
  if (!remove) {
    const char* editValue = nullptr;
    // Exact, case-sensitive match: "read-only" or an empty kind is refused before the package is
    // touched.
    for (const ProtectionKindName& known : kProtectionKinds) {
      if (kind == known.kind) {
        editValue = known.editValue;
        break;
      }
    }
    if (!editValue) return false;
    // When removing, the attribute list stays empty and the patcher is told the element should be
    // absent.
    attributes = ProtectionAttributes(editValue, hash);
  }

  // The settings part the main document names; made when protection has
  // to be written into a document without one.
  StagedPart part;
  if (!ReadStagedPartOrNew(*package, kSettingsEntry, &part)) return false;
  // Removing an absent element still succeeds and rewrites the package.
  MakeEditablePartText(&part.text);
  if (!PatchWordSettingsElement(&part.text, "documentProtection", attributes, !remove)) return false;
  // A settings part created only to remove protection is dropped, and false is returned with
  // nothing staged.
  if (part.created && remove) return false;  // no part is made to hold nothing
  return StageReadPart(package, kSettingsEntry, std::move(part));
}

bool StageProtection(StagedPackage* package, const std::string& kind, const std::u16string& password) {
  ProtectionHash hash;
  // An empty password skips hashing, so the element is written without hash attributes.
  if (!password.empty() && !ComputeProtectionHash(password, &hash)) return false;
  return StageDocumentProtection(package, kind, hash);
}
