// The text editors of the XML parts on any part text. Every byte outside the
// span an editor may change must stay as it was, and a failed edit must leave
// the text alone.
//
// Input: a byte choosing the editor, a byte choosing its names, a length byte
// L, L bytes of value (the new element text, element or renaming request),
// then the part text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "editing/author_renaming.h"
#include "editing/property_writer.h"
#include "editing/settings_patcher.h"
#include "editing/xml_escaping.h"
#include "plugin/text_conversion.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  __builtin_trap();
}

size_t CommonPrefix(const std::string& a, const std::string& b) {
  size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

size_t CommonSuffix(const std::string& a, const std::string& b) {
  size_t n = 0;
  while (n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
  return n;
}

// True when after == before[0, a) + inserted + before[b, end) for some a <= b
// (with a == b when `pure`, an insertion that removes nothing).
bool IsOneSplice(const std::string& before, const std::string& after, const std::string& inserted, bool pure) {
  if (after.size() < inserted.size()) return false;
  const size_t prefix = CommonPrefix(before, after);
  const size_t suffix = CommonSuffix(before, after);
  const size_t rest = after.size() - inserted.size();  // bytes kept from before
  if (rest > before.size()) return false;
  if (pure && rest != before.size()) return false;
  // a bytes kept in front, rest - a behind.
  const size_t lowest = rest > suffix ? rest - suffix : 0;
  const size_t highest = prefix < rest ? prefix : rest;
  for (size_t a = lowest; a <= highest; ++a) {
    if (after.compare(a, inserted.size(), inserted) == 0) return true;
  }
  return false;
}

// ---------------------------------------------------------------- properties

struct PropertyChoice {
  const char* entry;
  const char* element;
  const char* namespaceName;  // of the prefix the editor declares, if any
};

constexpr PropertyChoice kProperties[] = {
    {"docProps/core.xml", "dc:title", "http://purl.org/dc/elements/1.1/"},
    {"docProps/core.xml", "dc:creator", "http://purl.org/dc/elements/1.1/"},
    {"docProps/core.xml", "cp:keywords", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties"},
    {"docProps/core.xml", "cp:lastModifiedBy",
     "http://schemas.openxmlformats.org/package/2006/metadata/core-properties"},
    {"docProps/core.xml", "dcterms:created", "http://purl.org/dc/terms/"},
    {"docProps/core.xml", "x:unknown", nullptr},
    {"docProps/app.xml", "Company", nullptr},
    {"docProps/app.xml", "TotalTime", nullptr},
    {"docProps/app.xml", "HyperlinkBase", nullptr},
    {"word/settings.xml", "dc:title", nullptr},  // not a properties part: always refused
};

void CheckPropertyEdit(uint8_t choice, const std::string& value, const std::string& before) {
  const PropertyChoice& p = kProperties[choice % (sizeof kProperties / sizeof kProperties[0])];
  std::string after = before;
  const bool ok = SetPartElementText(&after, p.entry, p.element, value);
  if (!ok) {
    if (after != before) Fail("SetPartElementText failed but changed the text");
    return;
  }
  const std::string name = p.element;
  const std::string escaped = EscapeXmlText(value);
  // The element's content replaced, a self-closing element opened (from its
  // "/" on), or the element added at the end of the root.
  if (IsOneSplice(before, after, escaped, false)) return;
  if (IsOneSplice(before, after, ">" + escaped + "</" + name + ">", false)) return;
  const std::string added = "<" + name + ">" + escaped + "</" + name + ">";
  if (IsOneSplice(before, after, added, true)) return;
  // The same with the prefix declared on the root's start tag first.
  if (p.namespaceName) {
    const std::string declaration =
        " xmlns:" + name.substr(0, name.find(':')) + "=\"" + EscapeXmlAttribute(p.namespaceName, '"') + "\"";
    const size_t prefix = CommonPrefix(before, after);
    for (size_t at = after.find(declaration); at != std::string::npos && at <= prefix;
         at = after.find(declaration, at + 1)) {
      std::string withoutDeclaration = after;
      withoutDeclaration.erase(at, declaration.size());
      if (IsOneSplice(before, withoutDeclaration, added, true)) return;
    }
  }
  Fail("SetPartElementText changed bytes outside the element");
}

// ---------------------------------------------------------------- settings

struct SettingsChoice {
  const char* qualified;
  const char* local;
  const char* element;
};

constexpr SettingsChoice kSettings[] = {
    {"w:trackRevisions", "trackRevisions", "<w:trackRevisions w:val=\"true\"/>"},
    {"w:linkStyles", "linkStyles", "<w:linkStyles w:val=\"true\"/>"},
    {"w:removePersonalInformation", "removePersonalInformation", "<w:removePersonalInformation w:val=\"true\"/>"},
    {"w:removeDateAndTime", "removeDateAndTime", "<w:removeDateAndTime w:val=\"true\"/>"},
    {"w:documentProtection", "documentProtection", "<w:documentProtection w:edit=\"readOnly\" w:enforcement=\"1\"/>"},
    {"w:zoom", "zoom", "<w:zoom w:percent=\"100\"/>"},
    {"w:unlisted", "unlisted", "<w:unlisted/>"},
};

void CheckSettingsEdit(uint8_t choice, const std::string& value, const std::string& before) {
  const SettingsChoice& c = kSettings[(choice >> 2) % (sizeof kSettings / sizeof kSettings[0])];
  const bool set = choice & 1;
  // The element text is the caller's: the fuzzer's own or a real one.
  const std::string element = choice & 2 ? value : std::string(c.element);
  std::string after = before;
  const bool ok = PatchSettingsElement(&after, {c.qualified, c.local}, c.qualified, element, set);
  if (!ok) {
    if (after != before) Fail("PatchSettingsElement failed but changed the text");
    return;
  }
  if (after == before) return;
  // Replaced or inserted: element's text in one place. Removed: one span gone.
  if (IsOneSplice(before, after, set ? element : std::string(), false)) return;
  Fail("PatchSettingsElement changed bytes outside the element");
}

// ---------------------------------------------------------------- authors

constexpr const char* kAttributeNames[] = {"w:author", "w:originalAuthor", "a", "w:au"};

bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// True when offset `at` of `before` lies in the value (opened by `quote`,
// searching from `from` on) of an attribute `name` that follows a blank; the
// value's start is set.
bool FindValueAround(const std::string& text, size_t from, size_t at, const std::string& name, char quote,
                     size_t* valueStart) {
  if (at == 0) return false;
  const size_t open = text.rfind(quote, at - 1);
  if (open == std::string::npos || open < from) return false;
  size_t p = open;
  while (p > 0 && IsBlankByte(text[p - 1])) --p;
  if (p == 0 || text[p - 1] != '=') return false;
  --p;
  while (p > 0 && IsBlankByte(text[p - 1])) --p;
  if (p < name.size() + 1 || text.compare(p - name.size(), name.size(), name) != 0) return false;
  if (!IsBlankByte(text[p - name.size() - 1])) return false;
  *valueStart = open + 1;
  return true;
}

const std::string* NewNameOf(const std::string& value, const AuthorRenaming& renaming) {
  for (const auto& pair : renaming.pairs) {
    if (pair.first == value) return &pair.second;
  }
  return renaming.allAuthorsName.empty() ? nullptr : &renaming.allAuthorsName;
}

// Walks both texts together; each difference must be one whole attribute
// value of the name, replaced by the escaped new name its old value maps to.
void CheckRenaming(uint8_t choice, const std::string& value, const std::string& before) {
  const std::string name = kAttributeNames[choice % (sizeof kAttributeNames / sizeof kAttributeNames[0])];
  std::u16string request;
  if (!Utf8ToWide(value, &request)) return;
  AuthorRenaming renaming;
  ParseRenameRequest(request, &renaming);
  std::string after = before;
  const bool changed = ReplaceAttributeValues(&after, name, renaming);
  if (changed != (after != before)) Fail("ReplaceAttributeValues misreports whether it changed the text");

  size_t i = 0;       // in before
  size_t o = 0;       // in after
  size_t synced = 0;  // where the last replaced value ended, in before
  for (;;) {
    while (i < before.size() && o < after.size() && before[i] == after[o]) ++i, ++o;
    if (i == before.size() && o == after.size()) return;
    // The first difference lies in a value of the name; which quote opened
    // it is not known, so either reading that explains the change will do.
    bool explained = false;
    size_t oldEnd = 0;
    size_t newEnd = 0;
    for (char quote : {'"', '\''}) {
      size_t valueStart = 0;
      if (!FindValueAround(before, synced, i, name, quote, &valueStart)) continue;
      oldEnd = before.find(quote, valueStart);
      const size_t newStart = valueStart + (o - i);
      newEnd = after.find(quote, newStart);
      if (oldEnd == std::string::npos || newEnd == std::string::npos) continue;
      const std::string old = UnescapeXml(before.substr(valueStart, oldEnd - valueStart));
      const std::string* expected = NewNameOf(old, renaming);
      if (!expected || *expected == old) continue;
      if (after.compare(newStart, newEnd - newStart, EscapeXmlAttribute(*expected, quote)) != 0) continue;
      explained = true;
      break;
    }
    if (!explained) Fail("ReplaceAttributeValues changed bytes that are no value of the attribute to rename");
    i = oldEnd;
    o = newEnd;
    synced = oldEnd + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t editor = data[0];
  const uint8_t choice = data[1];
  const size_t valueSize = data[2];
  if (size < 3 + valueSize) return 0;
  const std::string value(reinterpret_cast<const char*>(data + 3), valueSize);
  const std::string text(reinterpret_cast<const char*>(data + 3 + valueSize), size - 3 - valueSize);
  switch (editor % 3) {
    case 0:
      CheckPropertyEdit(choice, value, text);
      break;
    case 1:
      CheckSettingsEdit(choice, value, text);
      break;
    default:
      CheckRenaming(choice, value, text);
      break;
  }
  return 0;
}
