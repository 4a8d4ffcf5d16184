// Which file names belong to the Word package family this plug-in reads.
#pragma once

#include <string_view>

/// True when `path` ends in .docx, .docm, .dotx or .dotm, in any letter case:
/// documents, macro-enabled documents and their templates share one package
/// format and the same parts.
bool IsWordPackageName(std::string_view path);

/// The extensions of the family, for messages ("docx, docm, dotx, dotm").
inline constexpr char kWordPackageExtensions[] = ".docx, .docm, .dotx or .dotm";
