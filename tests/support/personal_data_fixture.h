// A Word package with personal data planted in every place a package can
// hold it, in the usual form and in forms that look wrong but are valid: the
// core properties in a .psmdcp part, other prefixes, UTF-16 parts, and
// duplicate elements. Each planted value is a text found nowhere else, so a
// search of the package's bytes tells whether it is still there.
#pragma once

#include <string>
#include <vector>

#include "support/docx_fixture.h"

/// How the planted package writes its parts.
enum class PlantedForm {
  kUsual,          ///< Word's names and prefixes, UTF-8
  kPsmdcpCore,     ///< the core properties at package/services/metadata/core-properties/*.psmdcp
  kOtherPrefixes,  ///< every namespace bound to a prefix Word never writes ("ap:", "wx:", ...)
  kUtf16,          ///< the property parts, the settings and the comments in UTF-16
};

/// What a scrub is to do with a planted value.
enum class PlantedFate {
  kRemoved,                ///< metadata: gone after every scrub
  kRemovedWithDates,       ///< a date: gone after scrub --dates
  kRemovedWithProperties,  ///< a free-form property: gone after scrub --properties
  kRenamed,                ///< an author name: replaced by the name scrub is given
  kKept,                   ///< content: stays, and the output says so
};

struct PlantedValue {
  std::string text;   ///< unique in the package
  std::string group;  ///< the inventory group that lists it
  PlantedFate fate;
};

/// Every value the planted package holds.
const std::vector<PlantedValue>& PlantedValues();

/// The planted package's entries in the given form.
FixtureEntries PlantedPersonalDataEntries(PlantedForm form);

/// The .docx the planted package embeds: creator, last modified by,
/// company and a created date of its own.
std::string PlantedEmbeddedDocument();

/// The .xlsx the planted package embeds, with a creator of its own.
std::string PlantedEmbeddedWorkbook();

/// A ZIP package of the entries, as bytes ("" on failure).
std::string ZipBytes(const FixtureEntries& entries);

/// The readable name of a form, for test names.
const char* PlantedFormName(PlantedForm form);

/// Every entry of a package as text: UTF-16 parts turned into UTF-8, so that
/// a search finds a value whatever the encoding of the part that holds it;
/// the entries of each embedded package follow, named "outer: inner".
std::vector<std::pair<std::string, std::string>> PackageTexts(const std::string& path);

/// The entries of the package and their stored bytes.
std::vector<std::pair<std::string, std::string>> PackageBytes(const std::string& path);

/// The entries of a ZIP package held in memory and their bytes (none when it
/// cannot be opened).
std::vector<std::pair<std::string, std::string>> ZipEntries(const std::string& bytes);
