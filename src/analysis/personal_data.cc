// The walk over a package: every entry in directory order handed to the
// place it belongs to (the XML parts to personal_data_walk.cc, media to
// personal_data_pictures.cc, embeddings to personal_data_embedded.cc), and
// with a removal the summary of what stays.
#include "analysis/personal_data.h"

#include <set>
#include <string>
#include <vector>

#include "analysis/personal_data_text.h"
#include "analysis/personal_data_walk.h"
#include "package/package_reader.h"
#include "package/part_encoding.h"
#include "text/ascii.h"

const char* const kPersonalDataGroups[] = {
    "people in properties",
    "free-form properties",
    "custom properties",
    "custom XML data",
    "authors and initials",
    "people list and account ids",
    "editors on permissions",
    "dates",
    "template and data-source paths",
    "document variables",
    "links",
    "hidden text",
    "comments",
    "tracked deletions",
    "field results",
    "picture metadata",
    "embedded documents",
};
const size_t kPersonalDataGroupCount = sizeof(kPersonalDataGroups) / sizeof(kPersonalDataGroups[0]);

namespace personal_data {

PersonalDataScan ScanPackage(const std::vector<std::string>& entries, const EntryReader& readEntry,
                             const PersonalDataRules& rules, int level) {
  PersonalDataScan scan;
  // Every read that fails is named, whichever step made it: a relationships
  // part that could not be read would otherwise hide the parts it names.
  std::set<std::string> failedReads;
  const EntryReader read = [&](const std::string& name, std::string* bytes) {
    if (readEntry(name, bytes)) return true;
    if (failedReads.insert(name).second) scan.unreadable.push_back(name + ": cannot be read from the package");
    return false;
  };
  Walk walk{rules, &scan, entries};
  std::set<std::string> customParts;
  walk.removedParts = FindPartsRemovedWhole(entries, read, &customParts);

  for (const std::string& entry : entries) {
    if (entry.empty() || entry.back() == '/') continue;
    const bool removedWhole = walk.removedParts.count(entry) > 0;
    std::string bytes;
    if (!IsXmlEntry(entry)) {
      if (removedWhole) {
        if (rules.remove) scan.removals.insert(entry);
        continue;
      }
      if (entry.find("/embeddings/") != std::string::npos) {
        WalkEmbedded(&walk, entry, read, level);
        continue;
      }
      // Other entries are read for their signature; one that cannot be
      // read (a video too large, say) is media, not a part the inventory
      // would miss.
      if (!readEntry(entry, &bytes)) {
        WalkUnreadableMedia(&walk, entry);
        continue;
      }
    } else if (!read(entry, &bytes)) {
      continue;
    }
    if (IsXmlEntry(entry)) {
      std::string text = bytes;
      const bool utf16 = DetectPartEncoding(text) != PartEncoding::kUtf8OrLegacy;
      if (utf16) MakeEditablePartText(&text);
      const bool isCustomXmlData = StartsWithNoCase(entry, "customXml/") && !EndsWithNoCase(entry, ".rels") &&
                                   FileNameOf(entry).rfind("itemProps", 0) != 0;
      std::vector<Splice> splices;
      const bool isRelationships = EndsWithNoCase(entry, ".rels");
      const bool isContentTypes = EqualsIgnoringAsciiCase(entry, "[Content_Types].xml");
      // A byte order mark stays where it is; the walk starts behind it.
      const size_t body = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
      std::string walked = text.substr(body);
      if (!WalkXmlPart(&walk, entry, walked, isRelationships, isContentTypes, &splices)) {
        scan.unreadable.push_back(entry + ": cannot be read as XML");
        continue;
      }
      if (isCustomXmlData) {
        const std::string content = TextContent(walked, 0, walked.size());
        const std::string values = AttributeValues(walked, 0, walked.size());
        walk.Found(kCustomXml, entry, content + (values.empty() || content.empty() ? "" : "; ") + values);
      }
      if (removedWhole) {
        if (rules.remove) {
          scan.removals.insert(entry);
          if (customParts.count(entry)) walk.Removed(kCustom);
          if (isCustomXmlData) walk.Removed(kCustomXml);
        }
        continue;
      }
      if (rules.remove && !splices.empty()) {
        std::string changed = text.substr(0, body) + ApplySplices(walked, splices);
        if (changed != (utf16 ? text : bytes)) scan.edits[entry] = std::move(changed);
      }
      continue;
    }
    WalkMedia(&walk, entry, bytes);
  }

  if (rules.remove) {
    auto keep = [&](size_t count, const std::string& one, const std::string& many) {
      if (count) scan.kept.push_back(std::to_string(count) + " " + (count == 1 ? one : many));
    };
    keep(walk.comments, "comment", "comments");
    keep(walk.deletionsWithText, "tracked deletion holding text", "tracked deletions holding text");
    keep(walk.hiddenRuns, "run of hidden text", "runs of hidden text");
    for (const auto& [kind, count] : walk.links) keep(count, "link to a " + kind, "links to a " + kind);
    keep(walk.namingFields, "field naming the author or the file", "fields naming the author or the file");
    keep(walk.embeddedWalked, "embedded document (scrubbed itself, one level deep)",
         "embedded documents (scrubbed themselves, one level deep)");
    keep(walk.embeddedKept, "embedded document (its own properties are not scrubbed)",
         "embedded documents (their own properties are not scrubbed)");
    keep(walk.otherMedia, "picture or media file in a format whose metadata is not read",
         "pictures or media files in formats whose metadata is not read");
    // The document's own authors are renamed by the scrub's field changes,
    // which reach the document's parts only: inside an embedded package the
    // names stay, and are said to.
    if (level > 0)
      keep(walk.authorNames.size(), "author name of changes or comments (not renamed inside an embedded document)",
           "author names of changes or comments (not renamed inside an embedded document)");
    if (!walk.keptFreeForm.empty()) {
      std::string list;
      for (const std::string& property : walk.keptFreeForm) list += (list.empty() ? "" : ", ") + property;
      scan.kept.push_back(list + " (free-form properties; --properties empties them)");
    }
  }
  return scan;
}

}  // namespace personal_data

PersonalDataScan ScanPersonalData(const std::vector<std::string>& entries, const EntryReader& readEntry,
                                  const PersonalDataRules& rules) {
  return personal_data::ScanPackage(entries, readEntry, rules, 0);
}

bool InventoryPackagePersonalData(const std::string& path, PersonalDataScan* scan) {
  PackageArchive archive;
  if (!OpenPackage(path, &archive)) return false;
  std::vector<std::string> entries;
  for (uint64_t i = 0, count = PackageEntryCount(archive); i < count; ++i) {
    std::string name;
    if (PackageEntryName(archive, i, &name)) entries.push_back(name);
  }
  *scan = ScanPersonalData(
      entries,
      [&](const std::string& name, std::string* bytes) {
        const int64_t index = LocatePackageEntry(archive, name.c_str());
        return index >= 0 && ExtractPackageEntry(archive, static_cast<uint64_t>(index), bytes);
      },
      PersonalDataRules());
  return true;
}
