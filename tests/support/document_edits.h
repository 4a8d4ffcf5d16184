// One change of a document by its path, staged and written by its own
// rewrite: the short form the editors' tests use. The library stages every
// change of a call first and writes them together (StagedPackage).
#pragma once

#include <string>

#include "editing/author_renaming.h"
#include "editing/protection.h"

/// StageAuthorRenaming, then the rewrite; true when rewritten or nothing had
/// to change.
bool RenameRevisionAuthors(const std::string& path, const AuthorRenaming& renaming);

/// StageDocumentProtection, then the rewrite; true when rewritten.
bool SetDocumentProtection(const std::string& path, const std::string& kind, const ProtectionHash& hash);

/// StageSettingsSwitch, then the rewrite; true when rewritten.
bool SetSettingsSwitch(const std::string& path, const std::string& local, bool enable);

/// StageAnonymisation, then the rewrite; true when rewritten.
bool SetAnonymisation(const std::string& path, bool removePersonalInformation, bool removeDateAndTime);
