/*
 * Each helper stages one change into a StagedPackage for the path, with its two other members left
 * empty, and writes it only when staging succeeded, since && stops at a failed stage.
 */
#include "support/document_edits.h"

#include "editing/settings_patcher.h"
#include "editing/staged_package.h"

bool RenameRevisionAuthors(const std::string& path, const AuthorRenaming& renaming) {
  StagedPackage package{path, {}, {}};
  // Any result but kFailed, including one where nothing changed, still goes on to
  // WriteStagedPackage, whose result decides.
  return StageAuthorRenaming(&package, renaming) != ChangeResult::kFailed && WriteStagedPackage(package);
}

bool SetDocumentProtection(const std::string& path, const std::string& kind, const ProtectionHash& hash) {
  StagedPackage package{path, {}, {}};
  return StageDocumentProtection(&package, kind, hash) && WriteStagedPackage(package);
}

bool SetSettingsSwitch(const std::string& path, const std::string& local, bool enable) {
  StagedPackage package{path, {}, {}};
  return StageSettingsSwitch(&package, local, enable) && WriteStagedPackage(package);
}

bool SetAnonymisation(const std::string& path, bool removePersonalInformation, bool removeDateAndTime) {
  StagedPackage package{path, {}, {}};
  return StageAnonymisation(&package, removePersonalInformation, removeDateAndTime) && WriteStagedPackage(package);
}
