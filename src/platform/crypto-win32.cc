// clang-format off
#include "platform/wide_path-win32.h"  // windows.h first: bcrypt.h needs its types
#include <bcrypt.h>
// clang-format on

#include "platform/platform.h"

bool SecureRandomBytes(void* buffer, size_t size) {
  if (size > 0xFFFFFFFFu) return false;
  return BCryptGenRandom(nullptr, static_cast<PUCHAR>(buffer), static_cast<ULONG>(size),
                         BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0;
}

bool Sha512(const void* data, size_t size, unsigned char out[64]) {
  if (size > 0xFFFFFFFFu) return false;
  // The provider is opened once: the protection hash asks for 100001 digests
  // in a row, and opening a provider costs far more than one digest.
  static BCRYPT_ALG_HANDLE algorithm = [] {
    BCRYPT_ALG_HANDLE handle = nullptr;
    if (BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA512_ALGORITHM, nullptr, 0) < 0) handle = nullptr;
    return handle;
  }();
  if (!algorithm) return false;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) >= 0;
  ok = ok && BCryptHashData(hash, static_cast<PUCHAR>(const_cast<void*>(data)), static_cast<ULONG>(size), 0) >= 0;
  ok = ok && BCryptFinishHash(hash, out, 64, 0) >= 0;
  if (hash) BCryptDestroyHash(hash);
  return ok;
}
