// What the tool learns about a document file by looking at it itself, as a
// host may: the plug-in answers empty fields for a file it cannot read, and
// only the file can tell the user why.
#pragma once

#include <string>

/// Why the file cannot be read as a document package, in a few words ("no
/// such file", "not a ZIP package", "an encrypted document (...)", "a
/// damaged package: ..."); "" when it looks like a readable package.
std::string DocumentFileProblem(const std::string& path);

/// Why a change to the file was refused, as far as the file tells: the
/// reasons of DocumentFileProblem, "the file is read-only", "the package
/// has no word/document.xml" (or the main document its relationships name)
/// for an entry every change needs, or, for `neededEntry` (the usual name of
/// the part that holds the changed field), that the package's relationships
/// name an entry for that part which it lacks; "" when the file shows none.
/// Parts are found through the package's relationships, as the plug-in
/// finds them.
std::string DocumentChangeProblem(const std::string& path, const char* neededEntry = nullptr);

/// The whole file as bytes; false when it cannot be read.
bool ReadDocumentBytes(const std::string& path, std::string* bytes);
