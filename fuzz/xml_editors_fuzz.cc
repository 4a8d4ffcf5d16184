// The text editors of the XML parts on any part text. Every byte outside the
// span an editor may change must stay as it was, and a failed edit must leave
// the text alone. The editors' tokens must also agree with the reading scan
// wherever that scan accepts a text.
//
// Input: a byte choosing the editor, a byte choosing its names, a length byte
// L, L bytes of value (the new element text, element or renaming request),
// then the part text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editing/author_renaming.h"
#include "editing/property_writer.h"
#include "editing/settings_patcher.h"
#include "editing/xml_escaping.h"
#include "plugin/rename_request.h"
#include "text/text_codec.h"
#include "xml/reading_scan.h"
#include "xml/xml_scanner.h"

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
  // The element now holds the escaped value, found where a reader looks
  // (up to a NUL byte of the value, where reading ends).
  XmlElementSpan root;
  XmlElementSpan element;
  const std::vector<std::string> rootNames = {
      std::string(p.entry) == "docProps/app.xml" ? "Properties" : "cp:coreProperties", "coreProperties"};
  const bool readable = escaped.find('\0') == std::string::npos;
  if (readable && (FindXmlRoot(after, rootNames, &root) != XmlSearch::kFound ||
                   FindXmlElement(after, {name}, root.contentStart, root.contentEnd, &element) != XmlSearch::kFound ||
                   after.compare(element.contentStart, element.contentEnd - element.contentStart, escaped) != 0)) {
    Fail("SetPartElementText succeeded but the element does not hold the value");
  }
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

constexpr const char* kAttributeNames[] = {"w:author", "w:originalAuthor", "w15:author", "a", "w:au"};

const std::string* NewNameOf(const std::string& value, const AuthorRenaming& renaming) {
  for (const auto& pair : renaming.pairs) {
    if (pair.first == value) return &pair.second;
  }
  return renaming.allAuthorsName.empty() ? nullptr : &renaming.allAuthorsName;
}

// The values of the name in start tags (as the tokens read them) replaced,
// each by the escaped new name its old value maps to, and nothing else.
void CheckRenaming(uint8_t choice, const std::string& value, const std::string& before) {
  const std::string name = kAttributeNames[choice % (sizeof kAttributeNames / sizeof kAttributeNames[0])];
  std::u16string request;
  if (!Utf8ToWide(value, &request)) return;
  AuthorRenaming renaming;
  ParseRenameRequest(request, &renaming);
  std::string after = before;
  bool failed = false;
  const bool changed = ReplaceAttributeValues(&after, name, renaming, &failed);
  if (changed != (after != before)) Fail("ReplaceAttributeValues misreports whether it changed the text");
  if (failed) {
    if (changed) Fail("ReplaceAttributeValues failed but changed the text");
    return;
  }
  std::string expected;
  size_t copied = 0;
  const bool tokenised = ForEachXmlStartTag(before, [&](const XmlToken& tag, const std::vector<XmlAttribute>& list) {
    for (const XmlAttribute& a : list) {
      if (a.valueStart <= tag.start || a.valueEnd >= tag.end || before[a.valueStart - 1] != a.quote ||
          before[a.valueEnd] != a.quote) {
        Fail("an attribute value lies outside its tag or its quotes");
      }
      if (before.compare(a.nameStart, a.nameEnd - a.nameStart, name) != 0) continue;
      const std::string old = UnescapeXml(before.substr(a.valueStart, a.valueEnd - a.valueStart));
      const std::string* newName = NewNameOf(old, renaming);
      if (!newName || *newName == old) continue;
      expected.append(before, copied, a.valueStart - copied);
      expected += EscapeXmlAttribute(*newName, a.quote);
      copied = a.valueEnd;
    }
  });
  if (!tokenised) Fail("ReplaceAttributeValues succeeded on a text that cannot be tokenised");
  expected.append(before, copied, std::string::npos);
  if (after != expected) Fail("ReplaceAttributeValues changed bytes that are no value of the attribute to rename");
}

// ---------------------------------------------------------------- tokens

struct ReadNames {
  std::vector<std::string> names;
};

// Where the reading scan accepts a text, the editors' tokens see the same
// elements in the same order; and tokens always tile the text they read.
void CheckTokens(const std::string& whole) {
  const void* nul = std::memchr(whole.data(), '\0', whole.size());
  const std::string text =
      nul ? whole.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - whole.data())) : whole;
  XmlToken token;
  for (size_t at = 0; at < text.size() && ReadXmlToken(text, at, &token); at = token.end) {
    if (token.start != at || token.end <= at || token.end > text.size()) Fail("tokens do not tile the text");
    if (token.kind != XmlTokenKind::kText && (text[at] != '<' || text[token.end - 1] != '>')) {
      Fail("markup token not within < and >");
    }
  }

  ReadNames read;
  XmlElementHandlers handlers;
  handlers.context = &read;
  handlers.start = [](void* context, const XmlStartTag& tag) {
    static_cast<ReadNames*>(context)->names.emplace_back(tag.name, tag.nameLength);
    return true;
  };
  handlers.end = [](void*, int) {};
  if (ScanXmlElements(text, handlers) != XmlScanOutcome::kAccepted) return;
  std::vector<std::string> tokenNames;
  const bool tokenised = ForEachXmlStartTag(text, [&](const XmlToken& tag, const std::vector<XmlAttribute>&) {
    tokenNames.push_back(text.substr(tag.nameStart, tag.nameEnd - tag.nameStart));
  });
  if (!tokenised) Fail("the reading scan accepts a text the tokens cannot read");
  if (tokenNames != read.names) Fail("the tokens and the reading scan see different elements");
  if (!read.names.empty()) {
    XmlElementSpan root;
    if (FindXmlRoot(text, {read.names[0]}, &root) != XmlSearch::kFound) Fail("the accepted root is not found");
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
  switch (editor % 4) {
    case 0:
      CheckPropertyEdit(choice, value, text);
      break;
    case 1:
      CheckSettingsEdit(choice, value, text);
      break;
    case 2:
      CheckRenaming(choice, value, text);
      break;
    default:
      CheckTokens(text);
      break;
  }
  return 0;
}
