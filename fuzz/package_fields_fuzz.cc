// Any bytes as a .docx: every field of it, read as a host reads them, must
// come back without a crash, a hang, a leak or a broken answer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "package_mutator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = FreshDocumentPath();
  if (!WriteFileBytes(path, std::string(reinterpret_cast<const char*>(data), size))) __builtin_trap();
  const std::u16string hostPath = U16(path);
  ReadEveryField(hostPath);
  ForgetDocument(hostPath);
  RemoveIfPresent(path);
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int randomSeed) {
  return MutatePackage(data, size, maxSize, randomSeed, 0);
}
