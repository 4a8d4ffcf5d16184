#include "editing/staged_package.h"

#include <algorithm>
#include <set>
#include <vector>

#include "package/package_reader.h"
#include "package/part_encoding.h"
#include "text/ascii.h"

bool ReadStagedEntry(const StagedPackage& package, const char* entryName, std::string* text) {
  for (const std::string& removed : package.removals) {
    if (EqualsIgnoringAsciiCase(removed, entryName)) return false;
  }
  PackageArchive archive;
  if (!OpenPackage(package.path, &archive)) return false;
  // The stored entry the reader would find decides, even when a text is
  // staged under another spelling of its name: the rewrite keeps stored
  // entries in front of added ones.
  const int64_t index = LocatePackageEntry(archive, entryName);
  if (index >= 0) {
    std::string storedName;
    if (!PackageEntryName(archive, static_cast<uint64_t>(index), &storedName)) return false;
    const auto staged = package.edits.find(storedName);
    if (staged != package.edits.end()) {
      *text = staged->second;
      return true;
    }
    if (package.removals.count(storedName) == 0)
      return ExtractPackageEntry(archive, static_cast<uint64_t>(index), text);
  }
  // Added entries follow in byte order of name, as the rewrite adds them.
  for (const auto& [name, staged] : package.edits) {
    if (EqualsIgnoringAsciiCase(name, entryName)) {
      *text = staged;
      return true;
    }
  }
  return false;
}

namespace {

// The part names of an open package with the staged texts in place: an
// entry only staged counts as stored behind the others.
PackagePartNames PartNamesOf(const PackageArchive& archive, const StagedPackage& package) {
  std::vector<std::string> names;
  for (uint64_t i = 0, count = PackageEntryCount(archive); i < count; ++i) {
    std::string name;
    if (PackageEntryName(archive, i, &name) && package.removals.count(name) == 0) names.push_back(name);
  }
  for (const auto& edit : package.edits) {
    if (std::find(names.begin(), names.end(), edit.first) == names.end()) names.push_back(edit.first);
  }
  return FindPackageParts(names, [&](const std::string& name, std::string* bytes) {
    const auto staged = package.edits.find(name);
    if (staged != package.edits.end()) {
      *bytes = staged->second;
      return true;
    }
    if (package.removals.count(name) != 0) return false;
    const int64_t index = LocatePackageEntry(archive, name.c_str());
    return index >= 0 && ExtractPackageEntry(archive, static_cast<uint64_t>(index), bytes);
  });
}

}  // namespace

PackagePartNames StagedPartNames(const StagedPackage& package) {
  PackageArchive archive;
  if (!OpenPackage(package.path, &archive)) return PackagePartNames();
  return PartNamesOf(archive, package);
}

namespace {

// The entry of the part a usual name stands for; the usual name when the
// package has none, and for names that stand for no kind of part.
std::string PartEntryOf(const PackagePartNames& names, const char* usualName) {
  const std::string usual = usualName;
  const std::string* found = nullptr;
  if (usual == kCorePropertiesEntry) found = &names.coreProperties;
  if (usual == kAppPropertiesEntry) found = &names.extendedProperties;
  if (usual == kSettingsEntry) found = &names.settings;
  if (usual == kCommentsEntry) found = &names.comments;
  if (usual == kDocumentEntry) found = &names.mainDocument;
  return found && !found->empty() ? *found : usual;
}

}  // namespace

bool ForEachStagedWordPart(const StagedPackage& package,
                           const std::function<void(const std::string& name, std::string& text)>& visitor) {
  std::set<std::string> stored;
  PackageArchive archive;
  if (!OpenPackage(package.path, &archive)) return false;
  // The main document and its parts count wherever they live.
  const PackagePartNames parts = PartNamesOf(archive, package);
  auto isWordPart = [&](const std::string& name) {
    if (IsWordXmlPartName(name) || name == parts.mainDocument) return true;
    return name.find(".xml") != std::string::npos &&
           std::find(parts.documentParts.begin(), parts.documentParts.end(), name) != parts.documentParts.end();
  };
  for (uint64_t i = 0, count = PackageEntryCount(archive); i < count; ++i) {
    std::string name;
    if (!PackageEntryName(archive, i, &name)) continue;
    stored.insert(name);
    if (!isWordPart(name) || package.removals.count(name) != 0) continue;
    // The visitor may take the text over; a staged text stays staged.
    const auto staged = package.edits.find(name);
    std::string text;
    if (staged != package.edits.end()) {
      text = staged->second;
    } else if (!ExtractPackageEntry(archive, i, &text)) {
      continue;
    }
    if (!text.empty()) visitor(name, text);
  }
  for (const auto& [name, staged] : package.edits) {
    if (stored.count(name) || !isWordPart(name) || staged.empty()) continue;
    std::string text = staged;
    visitor(name, text);
  }
  return true;
}

bool TransformStagedWordParts(const StagedPackage& package, const std::function<bool(const std::string& name)>& skip,
                              const std::function<ChangeResult(std::string* text)>& transform, PartEdits* edits) {
  bool refused = false;
  const bool opened = ForEachStagedWordPart(package, [&](const std::string& name, std::string& text) {
    if (refused || (skip && skip(name))) return;
    std::string editable = text;
    MakeEditablePartText(&editable);
    switch (transform(&editable)) {
      case ChangeResult::kStaged:
        (*edits)[name] = std::move(editable);
        break;
      case ChangeResult::kFailed:
      case ChangeResult::kRefused:
        refused = true;
        break;
      case ChangeResult::kUnchanged:
        break;
    }
  });
  return opened && !refused;
}

void StagePart(StagedPackage* package, const std::string& name, std::string text) {
  package->removals.erase(name);
  package->edits[name] = std::move(text);
}

void RemoveStagedPart(StagedPackage* package, const std::string& name) {
  package->edits.erase(name);
  package->removals.insert(name);
}

bool WriteStagedPackage(const StagedPackage& package) {
  if (package.edits.empty() && package.removals.empty()) return true;
  return RewritePackage(package.path, package.edits, package.removals);
}

namespace {

const char kNewPartDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// The empty parts Word writes, with the namespaces it binds in them.
struct NewPart {
  const char* usualName;
  NewPartKind kind;
  const char* root;
};
const NewPart kNewParts[] = {
    {kCorePropertiesEntry, NewPartKind::kCoreProperties,
     "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
     "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
     "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
     "</cp:coreProperties>"},
    {kAppPropertiesEntry, NewPartKind::kExtendedProperties,
     "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
     "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\"></Properties>"},
    {kSettingsEntry, NewPartKind::kSettings,
     "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"></w:settings>"},
};

const NewPart* NewPartOf(const char* usualName) {
  for (const NewPart& part : kNewParts) {
    if (std::string(usualName) == part.usualName) return &part;
  }
  return nullptr;
}

// The name an entry has in the package with the staged texts in place
// (letter case ignored), or `name` itself for one that is in neither.
std::string ExistingName(const StagedPackage& package, const std::string& name, bool* exists) {
  PackageArchive archive;
  *exists = false;
  if (OpenPackage(package.path, &archive)) {
    const int64_t index = LocatePackageEntry(archive, name.c_str());
    std::string stored;
    if (index >= 0 && PackageEntryName(archive, static_cast<uint64_t>(index), &stored)) {
      *exists = true;
      return stored;
    }
  }
  for (const auto& edit : package.edits) {
    if (EqualsIgnoringAsciiCase(edit.first, name)) {
      *exists = true;
      return edit.first;
    }
  }
  return name;
}

}  // namespace

bool ReadStagedPartOrNew(const StagedPackage& package, const char* usualName, StagedPart* part) {
  PackageArchive archive;
  if (!OpenPackage(package.path, &archive)) return false;
  const PackagePartNames names = PartNamesOf(archive, package);
  part->created = false;
  part->entry = PartEntryOf(names, usualName);
  if (ReadStagedEntry(package, part->entry.c_str(), &part->text)) return true;
  const NewPart* make = NewPartOf(usualName);
  // A relationship that names a part the package lacks would stand beside
  // the new part's own: the package would have two parts of one kind.
  if (!make || names.absentTargets.count(usualName)) return false;
  if (make->kind == NewPartKind::kSettings) {
    // Beside the main document, as Word names it there.
    if (names.mainDocument.empty()) return false;
    const size_t slash = names.mainDocument.rfind('/');
    part->entry = (slash == std::string::npos ? "" : names.mainDocument.substr(0, slash + 1)) + "settings.xml";
  } else {
    part->entry = usualName;
  }
  bool exists = false;
  ExistingName(package, part->entry, &exists);
  if (exists) return false;  // an entry of that name that is not the part: nothing is overwritten
  part->text = std::string(kNewPartDeclaration) + make->root;
  part->created = true;
  return true;
}

bool StageReadPart(StagedPackage* package, const char* usualName, StagedPart part) {
  if (!part.created) {
    StagePart(package, part.entry, std::move(part.text));
    return true;
  }
  const NewPart* make = NewPartOf(usualName);
  if (!make) return false;
  // The relationship comes from the package, or, for a part of the main
  // document, from the main document, with a target relative to its folder.
  std::string source;
  std::string target = part.entry;
  if (make->kind == NewPartKind::kSettings) {
    source = StagedPartNames(*package).mainDocument;
    if (source.empty()) return false;
    target = part.entry.substr(part.entry.rfind('/') + 1);
  }
  bool exists = false;
  const std::string relationshipsName = ExistingName(*package, RelationshipsPartOf(source), &exists);
  std::string relationships;
  if (exists && !ReadStagedEntry(*package, relationshipsName.c_str(), &relationships)) return false;
  relationships = AddRelationship(relationships, RelationshipTypeOf(make->kind), target);
  const std::string typesName = ExistingName(*package, kContentTypesEntry, &exists);
  std::string types;
  if (!exists || !ReadStagedEntry(*package, typesName.c_str(), &types)) return false;
  types = AddContentTypeOverride(types, part.entry, ContentTypeOf(make->kind));
  if (relationships.empty() || types.empty()) return false;
  StagePart(package, relationshipsName, std::move(relationships));
  StagePart(package, typesName, std::move(types));
  StagePart(package, part.entry, std::move(part.text));
  return true;
}
