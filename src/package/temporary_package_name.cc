#include "package/temporary_package_name.h"
bool IsTemporaryPackageNameOf(const std::string& documentFileName, const std::string& candidate) {
  if (candidate.size() <= documentFileName.size() + 5 ||
      candidate.compare(0, documentFileName.size(), documentFileName) != 0)
    return false;
  std::string rest = candidate.substr(documentFileName.size());
  if (rest[0] != '.' || rest.size() < 5 || rest.compare(rest.size() - 4, 4, ".tmp") != 0) return false;
  for (size_t i = 1; i + 4 < rest.size(); ++i)
    if (!(rest[i] == '.' || (rest[i] >= '0' && rest[i] <= '9'))) return false;
  return true;
}
