// The walk over one package that the places of personal data share: what
// it has found and counted so far, the start tag it stands on with the
// edits that take metadata out of that tag's part, and the rules of each
// place. The walk itself (personal_data_walk.cc) hands every start tag of
// every XML part to the places in turn; each place file holds the rules of
// one place where personal data hides.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/personal_data.h"
#include "xml/xml_namespaces.h"
#include "xml/xml_scanner.h"
#include "xml/xml_scoped_lookup.h"

namespace personal_data {

// The groups, as kPersonalDataGroups lists them.
extern const char kPeople[];
extern const char kFreeForm[];
extern const char kCustom[];
extern const char kCustomXml[];
extern const char kAuthors[];
extern const char kPeopleIds[];
extern const char kEditors[];
extern const char kDates[];
extern const char kPaths[];
extern const char kVariables[];
extern const char kLinks[];
extern const char kHidden[];
extern const char kComments[];
extern const char kDeletions[];
extern const char kFieldResults[];
extern const char kPictures[];
extern const char kEmbedded[];

/// What a walk over one package has found and counted.
struct Walk {
  Walk(const PersonalDataRules& walkRules, PersonalDataScan* walkScan, const std::vector<std::string>& storedNames)
      : rules(walkRules), scan(walkScan), entries(storedNames) {}

  const PersonalDataRules& rules;
  PersonalDataScan* scan;
  /// The package's stored names, so that a target or a part name written in
  /// another letter case still finds its entry.
  const std::vector<std::string>& entries;
  std::set<std::string> removedParts;  ///< stored names
  size_t comments = 0, deletionsWithText = 0, hiddenRuns = 0, namingFields = 0;
  std::map<std::string, size_t> links;  ///< kind -> count
  std::set<std::string> keptFreeForm;
  std::set<std::string> authorNames;  ///< of changes, comments and the people list: renamed by the field changes
  size_t otherMedia = 0;              ///< pictures and media whose metadata is not read
  size_t embeddedWalked = 0, embeddedKept = 0;

  void Found(const char* group, const std::string& part, const std::string& value);
  /// Counts a removal of the group, when the walk removes.
  void Removed(const char* group);
  /// The stored name of an entry named in any letter case; the name itself
  /// when the package has no such entry.
  std::string StoredName(const std::string& name) const;
};

/// A change to a part's text: [start, end) becomes `replacement`.
struct Splice {
  size_t start;
  size_t end;
  std::string replacement;
};

/// Applies splices that do not overlap an earlier, wider one: a removed
/// element takes every change inside it along.
std::string ApplySplices(const std::string& text, std::vector<Splice> splices);

/// The start tag the walk stands on, in its part, and the edits of that part.
struct PartTag {
  const std::string& part;  ///< the part's stored name
  const std::string& text;  ///< the part's text
  const XmlToken& tag;
  const std::vector<XmlAttribute>& attributes;
  const XmlNamespaceScopes& scopes;
  XmlNamespace space;      ///< the element's namespace
  std::string_view local;  ///< and its local name
  std::vector<Splice>* splices;

  /// The element's character data; "" for an empty element or one whose
  /// end is not found.
  std::string Text() const;
  /// The element's span; false when its end is not found.
  bool Span(XmlElementSpan* span) const;
  /// The attribute of that namespace and local name; null when absent.
  const XmlAttribute* Attribute(XmlNamespace ns, const char* local) const;
  /// The attribute written exactly so, with no prefix; null when absent.
  const XmlAttribute* Unqualified(const char* name) const;
  std::string Value(const XmlAttribute& attribute) const;

  void RemoveElement() const;
  /// Replaces the element's content; an empty element stays as it is.
  void SetText(const std::string& value) const;
  void RemoveAttribute(const XmlAttribute& attribute) const;
  void SetAttribute(const XmlAttribute& attribute, const std::string& value) const;
};

/// One XML part: what it holds, and (with the rules' remove) the splices
/// that take the metadata out. False when the part cannot be tokenised to
/// its end.
bool WalkXmlPart(Walk* walk, const std::string& name, const std::string& text, bool isRelationships,
                 bool isContentTypes, std::vector<Splice>* splices);

// The places. Each takes the tag the walk stands on; those that answer
// true have taken the tag as theirs and no later place sees it.

/// A relationship (of a relationships part): template and data-source
/// paths, links out of the package, and those of parts removed whole.
void WalkRelationship(Walk* walk, const PartTag& at);
/// A content type override (of the content types part) of a part removed whole.
void WalkContentTypeOverride(Walk* walk, const PartTag& at);
/// The core, extended and custom properties.
bool WalkProperty(Walk* walk, const PartTag& at);
/// The settings: mail merge data and document variables.
bool WalkSetting(Walk* walk, const PartTag& at);
/// The people list: account ids, and the names the authors go by.
bool WalkPeopleList(Walk* walk, const PartTag& at);
/// The word parts' content, reported and kept: comments, tracked deletions,
/// hidden runs and fields that name the author or the file or link out.
void WalkWordContent(Walk* walk, const PartTag& at);
/// The attributes of any element: authors, initials, editors and dates.
void WalkAttributes(Walk* walk, const PartTag& at);

/// The part whose relationships a relationships part holds:
/// "word/_rels/document.xml.rels" is word/document.xml's, "_rels/.rels" the
/// package's (""). A name of another shape names no source.
std::string SourcePartOf(const std::string& relationshipsName);

/// The parts a removal takes out whole: the custom properties (by
/// relationship and by the usual name, into `customParts` as well), the
/// custom XML data with their own relationships, and a mail merge's
/// recipient data.
std::set<std::string> FindPartsRemovedWhole(const std::vector<std::string>& entries, const EntryReader& read,
                                            std::set<std::string>* customParts);

/// An entry outside the XML parts that could not be read: a picture (by
/// its name) is named as one whose metadata is unknown, anything else is
/// counted as media whose metadata the walk does not read.
void WalkUnreadableMedia(Walk* walk, const std::string& entry);
/// An entry outside the XML parts: a picture's metadata blocks, and with
/// the rules' remove its stripped bytes staged; other media counted.
void WalkMedia(Walk* walk, const std::string& entry, const std::string& bytes);

/// An entry of the embeddings: named, and an Office Open XML package walked
/// like the document itself, one level deep; anything else counted.
void WalkEmbedded(Walk* walk, const std::string& entry, const EntryReader& read, int level);

/// The walk over a package at an embedding level (0: the document).
PersonalDataScan ScanPackage(const std::vector<std::string>& entries, const EntryReader& readEntry,
                             const PersonalDataRules& rules, int level);

}  // namespace personal_data
