// The personal-data walk on any part text, as inspect lists and scrub
// removes. Listing and removing find the same values; a part the walk calls
// unreadable is never changed; what the removal leaves is a text the
// walk reads to its end again, and one tinyxml2 still parses when it parsed
// the original.
//
// Input: a byte whose low bits ask for the dates and the free-form
// properties and whose high bits pick the part's name, then the part text.
#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/personal_data.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  __builtin_trap();
}

// The names decide how a part is read: relationships, content types, the
// extended and custom properties' default namespaces, or none of those.
const char* const kNames[] = {"word/document.xml",   "docProps/core.xml",   "docProps/app.xml",
                              "docProps/custom.xml", "word/settings.xml",   "word/_rels/settings.xml.rels",
                              "[Content_Types].xml", "word/media/image1.png"};

PersonalDataScan Scan(const std::string& name, const std::string& text, const PersonalDataRules& rules) {
  return ScanPersonalData(
      {name},
      [&](const std::string& wanted, std::string* bytes) {
        if (wanted != name) return false;
        *bytes = text;
        return true;
      },
      rules);
}

bool Parses(const std::string& text) {
  tinyxml2::XMLDocument document;
  return document.Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string name = kNames[(data[0] >> 2) % (sizeof(kNames) / sizeof(kNames[0]))];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  PersonalDataRules rules;
  rules.dates = (data[0] & 1) != 0;
  rules.properties = (data[0] & 2) != 0;
  rules.initials = "Q";
  const PersonalDataScan listed = Scan(name, text, rules);
  rules.remove = true;
  const PersonalDataScan removed = Scan(name, text, rules);
  if (listed.findings.size() != removed.findings.size()) Fail("listing and removing found different values");
  if (!removed.unreadable.empty() && !removed.edits.empty()) Fail("an unreadable part was changed");
  const auto edit = removed.edits.find(name);
  if (edit == removed.edits.end() || name == "word/media/image1.png") return 0;
  const PersonalDataScan again = Scan(name, edit->second, rules);
  if (!again.unreadable.empty()) Fail("the removal left a text the walk cannot read");
  if (text.find('\0') == std::string::npos && Parses(text) && !Parses(edit->second))
    Fail("the removal broke a part tinyxml2 read");
  return 0;
}
