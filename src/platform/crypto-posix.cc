/*
 * Fills buffers with random bytes and computes SHA-512 digests through OpenSSL, each reporting
 * success as a bool.
 */
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>

#include "platform/platform.h"

bool SecureRandomBytes(void* buffer, size_t size) {
  // RAND_bytes takes an int count, so larger requests are refused.
  if (size > static_cast<size_t>(INT_MAX)) return false;
  return RAND_bytes(static_cast<unsigned char*>(buffer), static_cast<int>(size)) == 1;
}

bool Sha512(const void* data, size_t size, unsigned char out[64]) {
  unsigned int length = 0;
  return EVP_Digest(data, size, out, &length, EVP_sha512(), nullptr) == 1 && length == 64;
}
