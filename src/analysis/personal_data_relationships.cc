// Personal data in the package's relationships: where the template and a
// mail merge's data source lie on the author's disk, links out of the
// package, and the relationships and content types of the parts a removal
// takes out whole.
#include <set>
#include <string>
#include <vector>

#include "analysis/personal_data_text.h"
#include "analysis/personal_data_walk.h"
#include "package/package_relationships.h"
#include "package/part_encoding.h"
#include "text/ascii.h"

namespace personal_data {

std::string SourcePartOf(const std::string& relationshipsName) {
  const size_t rels = relationshipsName.rfind("_rels/");
  if (rels == std::string::npos || (rels > 0 && relationshipsName[rels - 1] != '/') ||
      !EndsWithNoCase(relationshipsName, ".rels") || relationshipsName.size() < rels + 6 + 5)
    return "";
  return relationshipsName.substr(0, rels) +
         relationshipsName.substr(rels + 6, relationshipsName.size() - rels - 6 - 5);
}

void WalkRelationship(Walk* walk, const PartTag& at) {
  const XmlAttribute* type = at.Unqualified("Type");
  const XmlAttribute* target = at.Unqualified("Target");
  const XmlAttribute* mode = at.Unqualified("TargetMode");
  if (!type || !target) return;
  const std::string typeText = at.Value(*type), targetText = at.Value(*target);
  const bool external = mode && at.Value(*mode) == "External";
  const std::string source = SourcePartOf(at.part);
  const std::string resolved = external ? "" : ResolveRelationshipTarget(source, targetText);
  auto endsType = [&](const char* kind) { return EndsWithNoCase(typeText, kind); };
  const bool remove = walk->rules.remove;
  if (endsType("/attachedTemplate")) {
    if (HasFolder(targetText)) {
      walk->Found(kPaths, at.part, targetText);
      if (remove) {
        at.SetAttribute(*target, FileNameOf(targetText));
        walk->Removed(kPaths);
      }
    }
  } else if (endsType("/mailMergeSource") || endsType("/mailMergeHeaderSource") || endsType("/recipientData")) {
    walk->Found(kPaths, at.part, targetText);
    if (remove) {
      at.RemoveElement();
      walk->Removed(kPaths);
    }
  } else if (!resolved.empty() && walk->removedParts.count(walk->StoredName(resolved))) {
    if (remove) at.RemoveElement();
  } else if (external) {
    if (const char* kind = LocalOrNetworkKind(targetText)) {
      walk->Found(kLinks, at.part, targetText);
      ++walk->links[kind];
    }
  }
}

void WalkContentTypeOverride(Walk* walk, const PartTag& at) {
  const XmlAttribute* partName = at.Unqualified("PartName");
  if (!partName) return;
  std::string part = at.Value(*partName);
  if (!part.empty() && part[0] == '/') part.erase(0, 1);
  if (walk->rules.remove && walk->removedParts.count(walk->StoredName(part))) at.RemoveElement();
}

std::set<std::string> FindPartsRemovedWhole(const std::vector<std::string>& entries, const EntryReader& read,
                                            std::set<std::string>* customParts) {
  std::set<std::string> removed;
  // The custom properties (by relationship and by the usual name) and the
  // custom XML data with their own relationships.
  PackagePartNames names = FindPackageParts(entries, read);
  if (!names.customProperties.empty()) customParts->insert(names.customProperties);
  for (const std::string& entry : entries) {
    if (EqualsIgnoringAsciiCase(entry, kCustomPropertiesEntry)) customParts->insert(entry);
    if (StartsWithNoCase(entry, "customXml/")) removed.insert(entry);
  }
  for (const std::string& part : *customParts) removed.insert(part);
  for (const std::string& entry : entries) {
    if (!IsXmlEntry(entry)) continue;
    // A relationships part of a removed part goes with it.
    for (const std::string& part : std::set<std::string>(removed)) {
      if (EqualsIgnoringAsciiCase(entry, RelationshipsPartOf(part))) removed.insert(entry);
    }
  }
  // The recipient data of a mail merge lives in the package.
  for (const std::string& entry : entries) {
    if (!EndsWithNoCase(entry, ".rels")) continue;
    std::string bytes;
    if (!read(entry, &bytes)) continue;
    MakeEditablePartText(&bytes);
    for (const PackageRelationship& relationship : ParseRelationships(bytes)) {
      if (!relationship.external && EndsWithNoCase(relationship.type, "/recipientData")) {
        const std::string source = SourcePartOf(entry);
        const std::string stored = FindStoredName(entries, ResolveRelationshipTarget(source, relationship.target));
        if (!stored.empty()) removed.insert(stored);
      }
    }
  }
  return removed;
}

}  // namespace personal_data
