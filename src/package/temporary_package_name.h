// STAND-IN until the rewrite-safety branch lands (to be replaced by its version).
#pragma once
#include <string>
bool IsTemporaryPackageNameOf(const std::string& documentFileName, const std::string& candidateFileName);
