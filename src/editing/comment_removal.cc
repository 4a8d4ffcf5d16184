#include "editing/comment_removal.h"

#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "editing/xml_escaping.h"
#include "package/package_reader.h"
#include "package/part_encoding.h"
#include "text/ascii.h"
#include "xml/xml_element_tree.h"
#include "xml/xml_scanner.h"

namespace {

// The relationship types of the comments part and of the parts Word keeps
// beside it (threads and resolution, durable ids, dates), by their last
// segment: the transitional and the strict comments type share it.
bool IsCommentRelationshipType(const std::string& type) {
  const size_t slash = type.rfind('/');
  if (slash == std::string::npos || type.find("relationships") == std::string::npos) return false;
  const std::string_view last = std::string_view(type).substr(slash + 1);
  return last == "comments" || last == "commentsExtended" || last == "commentsIds" || last == "commentsExtensible";
}

// A part name as the entry names hold it: part names are URIs, where
// characters may stand percent-encoded.
std::string DecodedPartName(const std::string& name) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '%' && i + 2 < name.size() && hex(name[i + 1]) >= 0 && hex(name[i + 2]) >= 0) {
      out += static_cast<char>(hex(name[i + 1]) * 16 + hex(name[i + 2]));
      i += 2;
    } else {
      out += name[i];
    }
  }
  return out;
}

// The stored entry a part name reaches, as written or decoded; "" for none.
std::string StoredPartEntry(const std::vector<std::string>& stored, const std::string& name) {
  if (name.empty()) return "";
  const std::string found = FindStoredName(stored, name);
  return found.empty() ? FindStoredName(stored, DecodedPartName(name)) : found;
}

// The part whose relationships `name` holds ("" for the package's own), when
// it names a relationships part: <folder>/_rels/<part>.rels.
bool SourceOfRelationshipsPart(const std::string& name, std::string* source) {
  const size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  const std::string file = name.substr(folder.size());
  if (!EndsWithIgnoringAsciiCase(folder, "_rels/") || !EndsWithIgnoringAsciiCase(file, ".rels")) return false;
  if (folder.size() > 6 && folder[folder.size() - 7] != '/') return false;
  *source = folder.substr(0, folder.size() - 6) + file.substr(0, file.size() - 5);
  return true;
}

// The unescaped value of an element's attribute named `name` (unprefixed).
bool AttributeOf(const std::string& text, const XmlElementNode& node, const char* name, std::string* value) {
  XmlToken token;
  std::vector<XmlAttribute> attributes;
  if (!ReadXmlToken(text, node.start, &token, &attributes)) return false;
  for (const XmlAttribute& attribute : attributes) {
    if (std::string_view(text).substr(attribute.nameStart, attribute.nameEnd - attribute.nameStart) == name) {
      *value = UnescapeXml(text.substr(attribute.valueStart, attribute.valueEnd - attribute.valueStart));
      return true;
    }
  }
  return false;
}

// The top-level children of a part's root whose local name is `local` and
// that `drop` picks, left out of the text; false when it cannot be read.
template <typename Pick>
bool DropRootChildren(std::string* text, std::string_view local, Pick drop, bool* changed) {
  XmlElementTree tree;
  if (!BuildXmlElementTree(*text, &tree) || tree.roots.empty()) return false;
  XmlTreeEdits edits;
  edits.edits.assign(tree.nodes.size(), XmlElementEdit::kKeep);
  *changed = false;
  for (int child : tree.nodes[static_cast<size_t>(tree.roots.back())].children) {
    const XmlElementNode& node = tree.nodes[static_cast<size_t>(child)];
    if (node.local != local || !drop(node)) continue;
    edits.edits[static_cast<size_t>(child)] = XmlElementEdit::kDrop;
    *changed = true;
  }
  if (!*changed) return true;
  std::string written;
  if (!WriteEditedXmlTree(*text, tree, edits, &written)) return false;
  text->swap(written);
  return true;
}

}  // namespace

ChangeResult RemoveCommentMarksInPart(std::string* text) {
  XmlElementTree tree;
  if (!BuildXmlElementTree(*text, &tree)) return ChangeResult::kFailed;
  XmlTreeEdits edits;
  edits.edits.assign(tree.nodes.size(), XmlElementEdit::kKeep);
  bool changed = false;
  for (size_t i = 0; i < tree.nodes.size(); ++i) {
    const XmlElementNode& node = tree.nodes[i];
    if (node.space != kW) continue;
    if (node.local == "commentRangeStart" || node.local == "commentRangeEnd" || node.local == "commentReference") {
      edits.edits[i] = XmlElementEdit::kDrop;
      changed = true;
    }
  }
  if (!changed) return ChangeResult::kUnchanged;
  // The run Word makes for a reference holds its formatting and the
  // reference; left without the reference it would be an empty run.
  for (size_t i = 0; i < tree.nodes.size(); ++i) {
    const XmlElementNode& node = tree.nodes[i];
    if (!XmlNodeIs(node, kW, "r")) continue;
    bool reference = false;
    bool other = false;
    for (int child : node.children) {
      const XmlElementNode& inner = tree.nodes[static_cast<size_t>(child)];
      if (XmlNodeIs(inner, kW, "commentReference")) {
        reference = true;
      } else if (!XmlNodeIs(inner, kW, "rPr")) {
        other = true;
      }
    }
    if (reference && !other) edits.edits[i] = XmlElementEdit::kDrop;
  }
  std::string written;
  if (!WriteEditedXmlTree(*text, tree, edits, &written)) return ChangeResult::kFailed;
  text->swap(written);
  return ChangeResult::kStaged;
}

ChangeResult RemoveAllComments(StagedPackage* package, const PackagePartNames& parts, size_t* removed) {
  if (removed) *removed = 0;
  std::vector<std::string> stored;
  {
    PackageArchive archive;
    if (!OpenPackage(package->path, &archive)) return ChangeResult::kFailed;
    for (uint64_t i = 0, count = PackageEntryCount(archive); i < count; ++i) {
      std::string name;
      if (PackageEntryName(archive, i, &name) && package->removals.count(name) == 0) stored.push_back(name);
    }
    for (const auto& edit : package->edits) {
      if (FindStoredName(stored, edit.first).empty()) stored.push_back(edit.first);
    }
  }
  PartEdits edits;
  std::set<std::string> removals;
  // The comment parts: those the main document's relationships name, and
  // the comments part found by its usual name in a package that names none.
  std::set<std::string> commentParts;
  if (!parts.comments.empty()) commentParts.insert(parts.comments);
  // Every relationships part, not only the main document's: a glossary
  // document keeps comments of its own.
  for (const std::string& relationshipsName : stored) {
    std::string source;
    if (!SourceOfRelationshipsPart(relationshipsName, &source)) continue;
    std::string relationships;
    if (!ReadStagedEntry(*package, relationshipsName.c_str(), &relationships)) return ChangeResult::kFailed;
    MakeEditablePartText(&relationships);
    bool changed = false;
    const bool read = DropRootChildren(
        &relationships, "Relationship",
        [&](const XmlElementNode& node) {
          std::string type;
          std::string target;
          std::string mode;
          if (!AttributeOf(relationships, node, "Type", &type) || !IsCommentRelationshipType(type)) return false;
          AttributeOf(relationships, node, "Target", &target);
          if (!AttributeOf(relationships, node, "TargetMode", &mode) || mode != "External") {
            const std::string entry = StoredPartEntry(stored, ResolveRelationshipTarget(source, target));
            if (!entry.empty()) commentParts.insert(entry);
          }
          return true;
        },
        &changed);
    if (!read) return ChangeResult::kFailed;
    if (changed) edits[relationshipsName] = std::move(relationships);
  }
  // Comments held by the comment parts, counted before they go; a part
  // that does not parse goes all the same, uncounted.
  for (const std::string& part : commentParts) {
    std::string comments;
    XmlElementTree tree;
    if (!removed || !ReadStagedEntry(*package, part.c_str(), &comments)) continue;
    MakeEditablePartText(&comments);
    if (!BuildXmlElementTree(comments, &tree) || tree.roots.empty()) continue;
    for (int child : tree.nodes[static_cast<size_t>(tree.roots.back())].children) {
      if (XmlNodeIs(tree.nodes[static_cast<size_t>(child)], kW, "comment")) ++*removed;
    }
  }
  for (const std::string& part : commentParts) {
    removals.insert(part);
    const std::string own = FindStoredName(stored, RelationshipsPartOf(part));
    if (!own.empty()) removals.insert(own);
  }
  if (!commentParts.empty()) {
    const std::string typesName = FindStoredName(stored, kContentTypesEntry);
    std::string types;
    if (typesName.empty() || !ReadStagedEntry(*package, typesName.c_str(), &types)) return ChangeResult::kFailed;
    MakeEditablePartText(&types);
    bool changed = false;
    const bool read = DropRootChildren(
        &types, "Override",
        [&](const XmlElementNode& node) {
          std::string partName;
          if (!AttributeOf(types, node, "PartName", &partName)) return false;
          const std::string entry = ResolveRelationshipTarget("", partName);
          for (const std::string& part : commentParts) {
            if (EqualsIgnoringAsciiCase(entry, part) || EqualsIgnoringAsciiCase(DecodedPartName(entry), part)) {
              return true;
            }
          }
          return false;
        },
        &changed);
    if (!read) return ChangeResult::kFailed;
    if (changed) edits[typesName] = std::move(types);
  }
  // The marks in every word part that stays.
  const bool done = TransformStagedWordParts(
      *package, [&](const std::string& name) { return removals.count(name) != 0; },
      [](std::string* text) { return RemoveCommentMarksInPart(text); }, &edits);
  if (!done) {
    if (removed) *removed = 0;
    return ChangeResult::kFailed;
  }
  if (edits.empty() && removals.empty()) return ChangeResult::kUnchanged;
  for (auto& [name, text] : edits) StagePart(package, name, std::move(text));
  for (const std::string& name : removals) RemoveStagedPart(package, name);
  return ChangeResult::kStaged;
}
