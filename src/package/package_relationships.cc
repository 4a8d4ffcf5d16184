/*
 * Finds the parts of a Word package by following its relationship parts, and edits the two index
 * parts a writer touches when it adds a part. Relationship XML goes through the light start-tag
 * scanner, with attribute values unescaped here and text with a byte order mark or UTF-16 turned
 * into plain UTF-8 first. FindPackageParts reads the package-level relationships through a
 * caller-supplied read callback, then those of the main document it found, resolving each target
 * against its source part and matching it to the stored entry names ignoring ASCII case, with
 * percent-decoding as a second try. Usual names fill the slots no relationship settled.
 * AddRelationship and AddContentTypeOverride splice one element into the existing text, keeping a
 * UTF-8 byte order mark and returning "" for UTF-16.
 */
#include "package/package_relationships.h"

#include <cstdint>
#include <cstring>

#include "text/ascii.h"
#include "text/text_codec.h"
#include "xml/xml_scanner.h"

// These four also serve as the usual names that FindPackageParts falls back to.
const char kCustomPropertiesEntry[] = "docProps/custom.xml";
const char kPeopleEntry[] = "word/people.xml";
const char kFootnotesEntry[] = "word/footnotes.xml";
const char kEndnotesEntry[] = "word/endnotes.xml";

namespace {

// The usual names, repeated here (rather than taken from package_reader.h)
// so that the command-line tool can link this file without the ZIP reader.
const char kCoreName[] = "docProps/core.xml";
const char kAppName[] = "docProps/app.xml";
const char kDocumentName[] = "word/document.xml";
const char kSettingsName[] = "word/settings.xml";
const char kCommentsName[] = "word/comments.xml";

// Relationship types: the transitional form, the strict form, and for the
// core properties the form of the format's first edition, which some
// writers still use.
const char kTransitional[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// The strict form spells some type suffixes differently, which is why IsType takes a suffix for
// each prefix.
const char kStrict[] = "http://purl.oclc.org/ooxml/officeDocument/relationships/";
const char kCoreType[] = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
const char kFirstEditionCoreType[] =
    "http://schemas.openxmlformats.org/officedocument/2006/relationships/metadata/core-properties";
const char kPeopleType[] = "http://schemas.microsoft.com/office/2011/relationships/people";

// True when the type is the transitional prefix plus its suffix or the strict prefix plus its own,
// e.g. "extended-properties" against "extendedProperties".
bool IsType(const std::string& type, const char* transitional, const char* strict) {
  return type == std::string(kTransitional) + transitional || type == std::string(kStrict) + strict;
}

// Drops any namespace prefix: "r:Relationship" gives "Relationship", and a name without a colon
// comes back whole. Namespace URIs are not checked.
std::string LocalName(const std::string& text, const XmlToken& tag) {
  std::string name = text.substr(tag.nameStart, tag.nameEnd - tag.nameStart);
  const size_t colon = name.rfind(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

// Attribute values as an XML reader gives them: the five predefined entities
// and character references resolved; anything else is kept as written.
std::string UnescapeAttribute(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '&') {
      out += value[i];
      continue;
    }
    // An ampersand with no later semicolon is copied as a literal character.
    const size_t semicolon = value.find(';', i);
    if (semicolon == std::string::npos) {
      out += value[i];
      continue;
    }
    // The entity is the text between the ampersand and the first semicolon after it, e.g. "lt" in
    // "&lt;".
    const std::string entity = value.substr(i + 1, semicolon - i - 1);
    static const struct {
      const char* name;
      char character;
    } kPredefined[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    bool done = false;
    for (const auto& predefined : kPredefined) {
      if (entity == predefined.name) {
        out += predefined.character;
        done = true;
        break;
      }
    }
    // Numeric references are "#" plus decimal digits or "#x" plus hex digits; only lower-case x
    // marks hex, so "#X41" fails the digit check and stays literal.
    if (!done && entity.size() > 1 && entity[0] == '#') {
      const bool hex = entity[1] == 'x';
      const std::string digits = entity.substr(hex ? 2 : 1);
      uint32_t code = 0;
      // At most eight digits keeps the value within 32 bits before the range check; e.g.
      // "#x10FFFF" passes it and "#x110000" is kept as written.
      bool valid = !digits.empty() && digits.size() <= 8;
      for (char c : digits) {
        const int digit = c >= '0' && c <= '9'          ? c - '0'
                          : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                        : -1;
        if (digit < 0) valid = false;
        // Once a bad digit is seen, accumulation stops while the loop runs on.
        if (valid) code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
      }
      // Zero, values beyond the Unicode range and surrogates are not characters, so such
      // references stay as written.
      if (valid && code > 0 && code <= 0x10FFFF && !IsSurrogate(code)) {
        AppendUtf8(code, &out);
        done = true;
      }
    }
    // An unknown entity keeps its ampersand, and the following characters, its name and semicolon
    // among them, are copied one by one on later turns.
    if (!done) {
      out += value[i];
      continue;
    }
    // Moves to the semicolon; the loop's ++i then steps past it.
    i = semicolon;
  }
  return out;
}

// Escapes for a double-quoted attribute value, where an apostrophe needs no escape.
std::string EscapeAttribute(const std::string& value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A '%' must have two hex digits after it; e.g. "a%20b" gives "a b", while a trailing "%2" or
// "%zz" is copied unchanged. Decoded bytes are not scanned again, so "%2541" gives "%41".
std::string DecodePercents(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Part names in [Content_Types].xml are URIs: what is no unreserved or
// path character is written percent-encoded.
std::string EncodePartName(const std::string& entryName) {
  // The leading "/" makes the name absolute, e.g. "word/my doc.xml" becomes "/word/my%20doc.xml".
  // Bytes of 0x80 and above are encoded one at a time, so a UTF-8 character becomes several %XX
  // groups.
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "/";
  for (char c : entryName) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                       std::strchr("-._~/!$&'()*+,;=:@", c) != nullptr;
    // strchr finds the terminating NUL of its set for a zero byte, so that byte has to be excluded
    // here to be encoded.
    if (plain && byte != 0) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

// A stored name for `name`: as it stands, else percent-decoded (part names
// are URIs, entry names usually hold the characters themselves).
std::string FindPartEntry(const std::vector<std::string>& storedNames, const std::string& name) {
  // An empty name, as ResolveRelationshipTarget gives for targets outside the package, never
  // matches. The decoded name is tried only when decoding changed something.
  if (name.empty()) return "";
  std::string stored = FindStoredName(storedNames, name);
  if (stored.empty()) {
    const std::string decoded = DecodePercents(name);
    if (decoded != name) stored = FindStoredName(storedNames, decoded);
  }
  return stored;
}

// The text of a relationships part as the scanner takes it: UTF-8 without a
// byte order mark. UTF-16 (with its mark) is converted.
std::string RelationshipsText(std::string bytes) {
  // With a UTF-16 mark, the code units are read in pairs after the two mark bytes, in the order
  // the mark gives; an odd trailing byte is dropped.
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return bytes.substr(3);
  const bool little = StartsWith(bytes, "\xFF\xFE");
  const bool big = StartsWith(bytes, "\xFE\xFF");
  if (!little && !big) return bytes;
  std::u16string wide;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    wide += static_cast<char16_t>(little ? first | (second << 8) : (first << 8) | second);
  }
  std::string text;
  AppendUtf16AsUtf8(wide, &text);
  return text;
}

// `read` tells a missing or unreadable part apart from one that parsed to no relationships.
struct ReadRelationships {
  bool read = false;
  std::vector<PackageRelationship> relationships;
};

// For `part` "" the relationships part is "_rels/.rels"; its stored name is found ignoring ASCII
// case and read through the callback, so this file needs no ZIP reader of its own.
ReadRelationships ReadRelationshipsOf(
    const std::vector<std::string>& storedNames, const std::string& part,
    const std::function<bool(const std::string& storedName, std::string* bytes)>& read) {
  ReadRelationships result;
  const std::string stored = FindStoredName(storedNames, RelationshipsPartOf(part));
  std::string bytes;
  if (stored.empty() || !read(stored, &bytes)) return result;
  result.read = true;
  result.relationships = ParseRelationships(RelationshipsText(std::move(bytes)));
  return result;
}

}  // namespace

// Every start tag whose local name is Relationship yields one entry, in document order, filled
// from whichever of the four attributes are present; attribute names are compared with any prefix
// they carry, so only unprefixed names count. TargetMode counts as external only when it is
// exactly "External".
std::vector<PackageRelationship> ParseRelationships(const std::string& text) {
  std::vector<PackageRelationship> relationships;
  ForEachXmlStartTag(text, [&](const XmlToken& tag, const std::vector<XmlAttribute>& attributes) {
    if (LocalName(text, tag) != "Relationship") return;
    PackageRelationship relationship;
    for (const XmlAttribute& attribute : attributes) {
      const std::string name = text.substr(attribute.nameStart, attribute.nameEnd - attribute.nameStart);
      const std::string value =
          UnescapeAttribute(text.substr(attribute.valueStart, attribute.valueEnd - attribute.valueStart));
      if (name == "Id") {
        relationship.id = value;
      } else if (name == "Type") {
        relationship.type = value;
      } else if (name == "Target") {
        relationship.target = value;
      } else if (name == "TargetMode") {
        relationship.external = value == "External";
      }
    }
    relationships.push_back(std::move(relationship));
  });
  return relationships;
}

// e.g. "word/document.xml" gives "word/_rels/document.xml.rels", and a name without a folder gives
// "_rels/<name>.rels".
std::string RelationshipsPartOf(const std::string& part) {
  const size_t slash = part.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
  return folder + "_rels/" + name + ".rels";
}

// Gives an entry name without a leading slash, or "" for a target that names no part. Fragment and
// query are cut first; e.g. "../media/a.png" from word/document.xml joins to "word/../media/a.png"
// and resolves to "media/a.png".
std::string ResolveRelationshipTarget(const std::string& sourcePart, const std::string& target) {
  std::string path = target;
  const size_t end = path.find_first_of("#?");
  if (end != std::string::npos) path.erase(end);
  if (path.empty()) return "";
  // A scheme ("http:", "file:") before any "/" makes it a URI of its own.
  const size_t colon = path.find(':');
  // A colon after the first slash is part of the path, as in "a/b:c"; with no slash at all find
  // returns npos, which is greater than any colon position, so "c:x" is taken as a scheme.
  if (colon != std::string::npos && path.find('/') > colon) return "";
  if (StartsWith(path, "//")) return "";  // a network path, no part
  std::string joined;
  // An absolute target is taken from the package root rather than from the source part's folder.
  if (StartsWith(path, "/")) {
    joined = path.substr(1);
  } else {
    const size_t slash = sourcePart.rfind('/');
    joined = (slash == std::string::npos ? "" : sourcePart.substr(0, slash + 1)) + path;
  }
  // "." and ".." segments, as URI resolution removes them; ".." above the
  // root stays at the root.
  std::vector<std::string> segments;
  // Splits on "/" and rebuilds the path; empty segments from doubled or trailing slashes are
  // dropped as well.
  size_t from = 0;
  for (;;) {
    const size_t slash = joined.find('/', from);
    const std::string segment = joined.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (segment != "." && !segment.empty()) {
      segments.push_back(segment);
    }
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  std::string resolved;
  for (const std::string& segment : segments) resolved += (resolved.empty() ? "" : "/") + segment;
  return resolved;
}

// The first stored name that equals `name` ignoring ASCII case wins, so of names differing only in
// case the earlier entry is chosen; "" when none matches.
std::string FindStoredName(const std::vector<std::string>& storedNames, const std::string& name) {
  for (const std::string& stored : storedNames) {
    if (EqualsIgnoringAsciiCase(stored, name)) return stored;
  }
  return "";
}

PackagePartNames FindPackageParts(const std::vector<std::string>& storedNames,
                                  const std::function<bool(const std::string& storedName, std::string* bytes)>& read) {
  PackagePartNames parts;
  // The first relationship of a kind whose target names an entry wins; the
  // usual name stands in for a kind without one.
  std::map<const std::string*, std::string> absent;  // slot -> the first target that named no entry
  // Fills an empty slot from an internal relationship; once a slot is filled, later relationships
  // of its kind are ignored. A target that resolves but names no entry is remembered, and emplace
  // keeps only the first one per slot.
  auto pick = [&](const std::string& source, const PackageRelationship& relationship, std::string* slot) {
    if (!slot->empty() || relationship.external) return;
    const std::string target = ResolveRelationshipTarget(source, relationship.target);
    *slot = FindPartEntry(storedNames, target);
    if (slot->empty() && !target.empty()) absent.emplace(slot, target);
  };
  // A dangling target is recorded only when neither a relationship nor the usual name found an
  // entry; e.g. a core-properties relationship to docProps/core2.xml in a package with neither
  // entry records absentTargets["docProps/core.xml"] = "docProps/core2.xml".
  auto fallBack = [&](std::string* slot, const char* usual) {
    if (slot->empty()) *slot = FindStoredName(storedNames, usual);
    const auto dangling = absent.find(slot);
    if (slot->empty() && dangling != absent.end()) parts.absentTargets[usual] = dangling->second;
  };

  // Package-level relationships use "" as their source, so relative targets resolve from the
  // package root.
  const ReadRelationships package = ReadRelationshipsOf(storedNames, "", read);
  parts.packageRelationshipsRead = package.read;
  for (const PackageRelationship& relationship : package.relationships) {
    const std::string& type = relationship.type;
    if (type == kCoreType || type == kFirstEditionCoreType) {
      pick("", relationship, &parts.coreProperties);
    } else if (IsType(type, "extended-properties", "extendedProperties")) {
      pick("", relationship, &parts.extendedProperties);
    } else if (IsType(type, "custom-properties", "customProperties")) {
      pick("", relationship, &parts.customProperties);
    } else if (IsType(type, "officeDocument", "officeDocument")) {
      pick("", relationship, &parts.mainDocument);
    }
  }
  // These fallbacks must run before the document's relationships are read, because those are found
  // from the main document's name, which may itself come from the usual name.
  fallBack(&parts.coreProperties, kCoreName);
  fallBack(&parts.extendedProperties, kAppName);
  fallBack(&parts.customProperties, kCustomPropertiesEntry);
  fallBack(&parts.mainDocument, kDocumentName);

  // Without a main document there is no source for document relationships, and each document-level
  // slot is left to its usual name.
  if (!parts.mainDocument.empty()) {
    const ReadRelationships document = ReadRelationshipsOf(storedNames, parts.mainDocument, read);
    parts.documentRelationshipsRead = document.read;
    for (const PackageRelationship& relationship : document.relationships) {
      if (relationship.external) continue;
      // Each internal target that names an entry goes into documentParts once, in first-seen
      // order, whatever its type; `listed` starts true for an empty entry so unresolved targets
      // are never added.
      const std::string entry =
          FindPartEntry(storedNames, ResolveRelationshipTarget(parts.mainDocument, relationship.target));
      bool listed = entry.empty();
      for (const std::string& part : parts.documentParts) listed = listed || part == entry;
      if (!listed) parts.documentParts.push_back(entry);
      const std::string& type = relationship.type;
      if (IsType(type, "settings", "settings")) {
        pick(parts.mainDocument, relationship, &parts.settings);
      } else if (IsType(type, "comments", "comments")) {
        pick(parts.mainDocument, relationship, &parts.comments);
      } else if (type == kPeopleType) {
        pick(parts.mainDocument, relationship, &parts.people);
      } else if (IsType(type, "footnotes", "footnotes")) {
        pick(parts.mainDocument, relationship, &parts.footnotes);
      } else if (IsType(type, "endnotes", "endnotes")) {
        pick(parts.mainDocument, relationship, &parts.endnotes);
      } else if (IsType(type, "header", "header") && !entry.empty()) {
        parts.headers.push_back(entry);
      } else if (IsType(type, "footer", "footer") && !entry.empty()) {
        parts.footers.push_back(entry);
      }
    }
  }
  // The document-level fallbacks run after the loop, so a relationship always takes precedence
  // over the usual name.
  fallBack(&parts.settings, kSettingsName);
  fallBack(&parts.comments, kCommentsName);
  fallBack(&parts.people, kPeopleEntry);
  fallBack(&parts.footnotes, kFootnotesEntry);
  fallBack(&parts.endnotes, kEndnotesEntry);
  return parts;
}

// The core type is the package-level one also used for the lookup above; the other two are the
// transitional forms. "" is returned only for a value outside the enumeration.
const char* RelationshipTypeOf(NewPartKind kind) {
  switch (kind) {
    case NewPartKind::kCoreProperties:
      return kCoreType;
    case NewPartKind::kExtendedProperties:
      return "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties";
    case NewPartKind::kSettings:
      return "http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings";
  }
  return "";
}

const char* ContentTypeOf(NewPartKind kind) {
  switch (kind) {
    case NewPartKind::kCoreProperties:
      return "application/vnd.openxmlformats-package.core-properties+xml";
    case NewPartKind::kExtendedProperties:
      return "application/vnd.openxmlformats-officedocument.extended-properties+xml";
    case NewPartKind::kSettings:
      return "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml";
  }
  return "";
}

namespace {

// Inserts `element` as the last child of the root named `localRoot`, whose
// own prefix the new element takes; "" when there is no such root.
std::string AppendToRoot(const std::string& text, const std::string& localRoot, const std::string& localChild,
                         const std::string& attributes) {
  // Only the first start tag is considered, so an element with the same local name further in is
  // never taken for the root; the root's span comes from FindXmlElementEnd, and "" is returned
  // when that fails.
  XmlToken rootTag;
  bool found = false;
  bool first = true;
  ForEachXmlStartTag(text, [&](const XmlToken& tag, const std::vector<XmlAttribute>&) {
    if (!first) return;
    first = false;
    if (LocalName(text, tag) == localRoot) {
      rootTag = tag;
      found = true;
    }
  });
  XmlElementSpan root;
  if (!found || !FindXmlElementEnd(text, rootTag, 0, &root)) return "";
  const std::string rootName = text.substr(rootTag.nameStart, rootTag.nameEnd - rootTag.nameStart);
  // The prefix is what precedes the local name, colon included, e.g. "pr:" from
  // "pr:Relationships", so the new child is written in the root's namespace.
  const std::string prefix = rootName.substr(0, rootName.size() - localRoot.size());
  const std::string element = "<" + prefix + localChild + attributes + "/>";
  // For a root with an end tag, the element goes just before that tag, after the last existing
  // child.
  if (!root.selfClosing) return text.substr(0, root.contentEnd) + element + text.substr(root.contentEnd);
  // <Root .../> becomes <Root ...>element</Root>.
  size_t slash = root.end - 1;
  while (slash > root.start && text[slash] != '/') --slash;
  // The scan back from the root's end finds the slash of "/>", which is replaced by ">", the
  // element and an end tag; whitespace before the slash stays inside the start tag.
  return text.substr(0, slash) + ">" + element + "</" + rootName + ">" + text.substr(root.end);
}

}  // namespace

namespace {

// A part is changed in its own encoding: a UTF-8 byte order mark stays in
// front, and a UTF-16 part is not spliced at all.
bool SplitByteOrderMark(const std::string& text, std::string* mark, std::string* rest) {
  // Returns false for UTF-16 text, which makes both editors return ""; otherwise `mark` holds the
  // three mark bytes or is empty, and `rest` holds the text after them.
  if (StartsWith(text, "\xFF\xFE") || StartsWith(text, "\xFE\xFF")) return false;
  const bool hasMark = StartsWith(text, "\xEF\xBB\xBF");
  *mark = hasMark ? text.substr(0, 3) : "";
  *rest = hasMark ? text.substr(3) : text;
  return true;
}

}  // namespace

std::string AddRelationship(const std::string& relationships, const std::string& type, const std::string& target) {
  std::string mark, rest;
  if (!SplitByteOrderMark(relationships, &mark, &rest)) return "";
  // Empty input starts from a fresh Relationships root in the package relationships namespace;
  // non-empty input without such a root makes AppendToRoot fail, and the result is then "".
  const std::string text = relationships.empty()
                               ? std::string(
                                     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                                     "<Relationships "
                                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                     "</Relationships>")
                               : rest;
  // Word numbers its ids rId1, rId2, ...: the new one follows the highest.
  uint64_t highest = 0;
  for (const PackageRelationship& relationship : ParseRelationships(text)) {
    // Only ids of the form "rId" plus up to nine digits count, which keeps the number within 64
    // bits; e.g. rId3, rId12 and rIdX give a new id of rId13, and with no numbered ids the new one
    // is rId1.
    if (!StartsWith(relationship.id, "rId") || relationship.id.size() > 12) continue;
    uint64_t number = 0;
    bool digits = relationship.id.size() > 3;
    for (size_t i = 3; i < relationship.id.size(); ++i) {
      if (relationship.id[i] < '0' || relationship.id[i] > '9') digits = false;
      if (digits) number = number * 10 + static_cast<uint64_t>(relationship.id[i] - '0');
    }
    if (digits && number > highest) highest = number;
  }
  const std::string added = AppendToRoot(text, "Relationships", "Relationship",
                                         " Id=\"rId" + std::to_string(highest + 1) + "\" Type=\"" +
                                             EscapeAttribute(type) + "\" Target=\"" + EscapeAttribute(target) + "\"");
  // The byte order mark split off above goes back in front of the edited text.
  return added.empty() ? added : mark + added;
}

std::string AddContentTypeOverride(const std::string& contentTypes, const std::string& entryName,
                                   const std::string& contentType) {
  std::string mark, text;
  if (!SplitByteOrderMark(contentTypes, &mark, &text)) return "";
  const std::string partName = EncodePartName(entryName);
  bool present = false;
  // An Override whose PartName, unescaped and percent-decoded, equals "/" plus the entry name
  // ignoring ASCII case means the part already has a type, and the input is then returned
  // unchanged, byte order mark included.
  ForEachXmlStartTag(text, [&](const XmlToken& tag, const std::vector<XmlAttribute>& attributes) {
    if (LocalName(text, tag) != "Override") return;
    for (const XmlAttribute& attribute : attributes) {
      if (text.compare(attribute.nameStart, attribute.nameEnd - attribute.nameStart, "PartName") != 0) continue;
      const std::string value =
          UnescapeAttribute(text.substr(attribute.valueStart, attribute.valueEnd - attribute.valueStart));
      // Part names compare ignoring ASCII case.
      if (EqualsIgnoringAsciiCase(DecodePercents(value), "/" + entryName)) present = true;
    }
  });
  if (present) return contentTypes;
  // The new Override carries the percent-encoded name, both values escaped for the attribute, and
  // is appended inside the Types root with that root's prefix.
  const std::string added = AppendToRoot(
      text, "Types", "Override",
      " PartName=\"" + EscapeAttribute(partName) + "\" ContentType=\"" + EscapeAttribute(contentType) + "\"");
  return added.empty() ? added : mark + added;
}
