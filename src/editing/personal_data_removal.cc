#include "editing/personal_data_removal.h"

#include <set>

#include "analysis/personal_data.h"
#include "editing/change_acceptance.h"
#include "editing/comment_removal.h"
#include "package/package_reader.h"

namespace {

// The entries the document holds once the staged texts are written, stored
// ones in directory order and added ones behind them.
bool StagedEntryNames(const StagedPackage& package, std::vector<std::string>* names) {
  PackageArchive archive;
  if (!OpenPackage(package.path, &archive)) return false;
  std::set<std::string> stored;
  for (uint64_t i = 0, count = PackageEntryCount(archive); i < count; ++i) {
    std::string name;
    if (!PackageEntryName(archive, i, &name)) continue;
    stored.insert(name);
    if (!package.removals.count(name)) names->push_back(name);
  }
  for (const auto& [name, text] : package.edits) {
    if (!stored.count(name)) names->push_back(name);
  }
  return true;
}

}  // namespace

ScrubOutcome StagePersonalDataRemoval(StagedPackage* package, const ScrubOptions& options) {
  ScrubOutcome outcome;
  // Comments and tracked changes are content: they go only when asked, and
  // before the walk, so that what it counts as kept is what stays. A
  // document whose comments or changes cannot all go fails as a whole.
  size_t commentsRemoved = 0, changesAccepted = 0;
  if (options.comments &&
      RemoveAllComments(package, StagedPartNames(*package), &commentsRemoved) == ChangeResult::kFailed) {
    outcome.failure = "the comments cannot be removed: a part that holds them cannot be read";
    return outcome;
  }
  if (options.acceptChanges && AcceptAllTrackedChanges(package, &changesAccepted) == ChangeResult::kFailed) {
    outcome.failure =
        "the tracked changes cannot be accepted with certainty (a part cannot be read, or holds a deleted cell, "
        "merged cells, a deleted custom XML element or a deleted paragraph mark that ends a section)";
    return outcome;
  }

  std::vector<std::string> entries;
  if (!StagedEntryNames(*package, &entries)) {
    outcome.failure = "the package cannot be opened";
    return outcome;
  }
  PersonalDataRules rules;
  rules.remove = true;
  rules.dates = options.dates;
  rules.properties = options.properties;
  rules.initials = options.initials;
  // One open of the package for the whole walk; the staged texts stand in
  // for the stored ones, as every read of an editor sees them.
  PackageArchive archive;
  if (!OpenPackage(package->path, &archive)) {
    outcome.failure = "the package cannot be opened";
    return outcome;
  }
  PersonalDataScan scan = ScanPersonalData(
      entries,
      [&](const std::string& name, std::string* bytes) {
        const auto staged = package->edits.find(name);
        if (staged != package->edits.end()) {
          *bytes = staged->second;
          return true;
        }
        if (package->removals.count(name)) return false;
        const int64_t index = LocatePackageEntry(archive, name.c_str());
        return index >= 0 && ExtractPackageEntry(archive, static_cast<uint64_t>(index), bytes);
      },
      rules);
  if (!scan.unreadable.empty()) {
    outcome.failure = scan.unreadable.front();
    for (size_t i = 1; i < scan.unreadable.size(); ++i) outcome.failure += "; " + scan.unreadable[i];
    return outcome;
  }
  for (auto& [name, text] : scan.edits) StagePart(package, name, std::move(text));
  for (const std::string& name : scan.removals) RemoveStagedPart(package, name);
  outcome.staged = true;
  outcome.removed = std::move(scan.removed);
  if (commentsRemoved > 0) outcome.removed["comments"] += commentsRemoved;
  if (changesAccepted > 0) outcome.removed["tracked changes, accepted"] += changesAccepted;
  outcome.kept = std::move(scan.kept);
  outcome.notes = std::move(scan.notes);
  return outcome;
}
