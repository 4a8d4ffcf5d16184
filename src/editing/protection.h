// The document protection element of word/settings.xml.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "editing/staged_package.h"

/// Standard base64 with padding.
std::string EncodeBase64(const unsigned char* data, size_t size);

/// Word's 32-bit legacy key of a password (first 15 UTF-16 units); 0 for empty.
uint32_t ComputeLegacyPasswordKey(const std::u16string& password);

struct ProtectionHash {
  std::string hash;  ///< base64 of the iterated SHA-512
  std::string salt;  ///< base64 of the 16 salt bytes
};

/// The salted, iterated SHA-512 verifier Word writes and checks, with a
/// given salt. Empty for an empty password.
ProtectionHash ComputeProtectionHashWithSalt(const std::u16string& password, const unsigned char salt[16]);

/// The same with a fresh random salt; false when no random bytes are available.
bool ComputeProtectionHash(const std::u16string& password, ProtectionHash* out);

/// The protection element text for an edit value and a hash (hash may be empty).
std::string BuildProtectionElement(const std::string& editValue, const ProtectionHash& hash);

/// Sets, replaces or (kind "No protection") removes the protection in the
/// settings part as staged so far and stages the result; false (nothing
/// staged) for an unknown kind or a settings part that cannot be read or
/// patched. Removing an absent protection stages the part as it was.
bool StageDocumentProtection(StagedPackage* package, const std::string& kind, const ProtectionHash& hash);

/// The same for a password (empty: no password), hashed with a fresh salt;
/// false when no random bytes are available or nothing was staged.
bool StageProtection(StagedPackage* package, const std::string& kind, const std::u16string& password);
