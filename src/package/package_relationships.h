// Where a package keeps the parts the reader and the editors use. A package
// names its parts through relationships: `_rels/.rels` names the properties
// parts and the main document, and the main document's relationships part
// names its settings, comments, notes, headers and the rest. Most packages
// keep them at the names Word writes, but packages written through other
// packaging libraries do not (core properties at
// `package/services/metadata/core-properties/<guid>.psmdcp`, a main document
// at `word/document2.xml`), so the names are looked up, and the usual names
// serve only where a package names no part of a kind.
//
// This file reads nothing itself: it works on the stored entry names and a
// function that hands over an entry's bytes, so that the library (through an
// open archive) and the command-line tool (through its own ZIP reading) share it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

/// One relationship of a relationships part, attribute values unescaped.
struct PackageRelationship {
  std::string id;
  std::string type;
  std::string target;
  bool external = false;  ///< TargetMode="External": not a part of the package
};

/// The relationships of a relationships part's text, in document order. The
/// `Relationship` element is matched by its local name; a text that cannot
/// be tokenised to its end gives the relationships before that point.
std::vector<PackageRelationship> ParseRelationships(const std::string& text);

/// The entry name of a part's relationships part: "word/document.xml" gives
/// "word/_rels/document.xml.rels", "" (the package itself) "_rels/.rels".
std::string RelationshipsPartOf(const std::string& part);

/// The entry name (no leading "/") that `target` reaches from the part
/// `sourcePart` ("" for the package itself): relative to the source part's
/// folder, from the package root with a leading "/", "." and ".." segments
/// resolved, percent-encoding decoded. "" for a target that names no part
/// (a URI with a scheme, an empty path, a fragment only).
std::string ResolveRelationshipTarget(const std::string& sourcePart, const std::string& target);

/// The stored entry names of the parts the reader and the editors use; ""
/// (or an empty list) where the package has no such part. Each name is the
/// part its relationship names when that target names an entry, else the
/// entry of the usual name when there is one.
struct PackagePartNames {
  std::string coreProperties;      ///< usually docProps/core.xml
  std::string extendedProperties;  ///< usually docProps/app.xml
  std::string customProperties;    ///< usually docProps/custom.xml
  std::string mainDocument;        ///< usually word/document.xml
  std::string settings;            ///< usually word/settings.xml
  std::string comments;            ///< usually word/comments.xml
  std::string people;              ///< usually word/people.xml
  std::string footnotes;           ///< usually word/footnotes.xml
  std::string endnotes;            ///< usually word/endnotes.xml
  std::vector<std::string> headers;
  std::vector<std::string> footers;
  /// Every entry the main document's relationships name, in their order,
  /// each once: the parts that belong to the document wherever they live.
  std::vector<std::string> documentParts;
  /// For a kind whose relationship names an entry the package lacks (and
  /// that has no entry of the usual name either): its usual name to the
  /// entry the relationship names. An edit must not make a second part of
  /// that kind beside the relationship.
  std::map<std::string, std::string> absentTargets;
  /// Whether the package's and the main document's relationships parts were
  /// found and read; an edit that adds a part must add its relationship there.
  bool packageRelationshipsRead = false;
  bool documentRelationshipsRead = false;
};

/// Reads the package's relationships and then the main document's, through
/// `read` (a stored entry name to its bytes; false when it cannot be read).
/// Entry names are matched ignoring ASCII letter case, as every lookup of
/// the reader does.
PackagePartNames FindPackageParts(const std::vector<std::string>& storedNames,
                                  const std::function<bool(const std::string& storedName, std::string* bytes)>& read);

/// The stored name that `name` reaches, ignoring ASCII letter case (the
/// first in directory order); "" when none.
std::string FindStoredName(const std::vector<std::string>& storedNames, const std::string& name);

/// The usual names the lookups fall back to.
extern const char kCustomPropertiesEntry[];  // "docProps/custom.xml"
extern const char kPeopleEntry[];            // "word/people.xml"
extern const char kFootnotesEntry[];         // "word/footnotes.xml"
extern const char kEndnotesEntry[];          // "word/endnotes.xml"

/// The kinds of part an edit may have to create, with what their
/// relationship and content type say of them.
enum class NewPartKind { kCoreProperties, kExtendedProperties, kSettings };

/// Relationship type and content type of a part kind, as Word writes them.
const char* RelationshipTypeOf(NewPartKind kind);
const char* ContentTypeOf(NewPartKind kind);

/// `relationships` (a relationships part's text, or "" for none) with a
/// relationship of `type` to `target` added under a fresh id; "" when the
/// text has no Relationships root to add to.
std::string AddRelationship(const std::string& relationships, const std::string& type, const std::string& target);

/// `contentTypes` (the text of [Content_Types].xml) with an Override of
/// `contentType` for the part `entryName` added, unless one is there for it;
/// "" when the text has no Types root to add to.
std::string AddContentTypeOverride(const std::string& contentTypes, const std::string& entryName,
                                   const std::string& contentType);
