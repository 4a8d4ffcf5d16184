// The text editors of the XML parts on any part text. Every byte outside the
// span an editor may change must stay as it was, and a failed edit must leave
// the text alone. The editors' tokens must also agree with the reading scan
// wherever that scan accepts a text.
//
// Input: a byte choosing the editor, a byte choosing its names, a length byte
// L, L bytes of value (the new element text, element or renaming request),
// then the part text.
#include <cctype>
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
#include "xml/xml_namespaces.h"
#include "xml/xml_scanner.h"
#include "xml/xml_scoped_lookup.h"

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

bool IsNameByte(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == ':' || c == '_' || c == '.' || c == '-';
}

// True when x is <Q>escaped</Q> or <Q xmlns[:P]="uri">escaped</Q>, Q a name
// whose local part is `local` and whose prefix is P when it declares one.
bool IsAddedElement(const std::string& x, const std::string& local, const std::string& escaped) {
  if (x.empty() || x[0] != '<') return false;
  size_t p = 1;
  while (p < x.size() && IsNameByte(x[p])) ++p;
  const std::string name = x.substr(1, p - 1);
  const size_t colon = name.find(':');
  const std::string prefix = colon == std::string::npos ? "" : name.substr(0, colon);
  if ((colon == std::string::npos ? name : name.substr(colon + 1)) != local) return false;
  if (x.compare(p, 7, " xmlns=") == 0 || x.compare(p, 7, " xmlns:") == 0) {
    const std::string attribute = prefix.empty() ? " xmlns=\"" : " xmlns:" + prefix + "=\"";
    if (x.compare(p, attribute.size(), attribute) != 0) return false;
    const size_t close = x.find('"', p + attribute.size());
    if (close == std::string::npos) return false;
    p = close + 1;
  }
  return x.compare(p, std::string::npos, ">" + escaped + "</" + name + ">") == 0;
}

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
  const bool app = std::string(p.entry) == "docProps/app.xml";
  bool known = false;
  const XmlName wanted = ConventionalName(p.element, XmlNamespace::kExtendedProperties, &known);
  // The element now holds the escaped value, found where a reader looks
  // (up to a NUL byte of the value, where reading ends).
  XmlNamespaceScopes scopes;
  scopes.undeclaredDefault = app ? XmlNamespace::kExtendedProperties : XmlNamespace::kNone;
  XmlElementSpan root;
  XmlElementSpan element;
  const std::vector<XmlName> rootNames = app ? std::vector<XmlName>{{XmlNamespace::kExtendedProperties, "Properties"}}
                                             : std::vector<XmlName>{{XmlNamespace::kCoreProperties, "coreProperties"},
                                                                    {XmlNamespace::kNone, "coreProperties"}};
  const bool readable = escaped.find('\0') == std::string::npos;
  if (readable && FindXmlRootNamed(after, rootNames, &scopes, &root) != XmlSearch::kFound) {
    Fail("SetPartElementText succeeded but the root is gone");
  }
  const XmlSearch search =
      !readable ? XmlSearch::kFound
      : known   ? FindXmlElementNamed(after, {wanted}, root.contentStart, root.contentEnd, scopes, 1, &element)
                : FindXmlElement(after, {name}, root.contentStart, root.contentEnd, &element);
  if (readable && (search != XmlSearch::kFound ||
                   after.compare(element.contentStart, element.contentEnd - element.contentStart, escaped) != 0)) {
    Fail("SetPartElementText succeeded but the element does not hold the value");
  }
  // The element's content replaced, a self-closing element opened (from its
  // "/" on, its end tag under the name it is written with), or an element
  // added: under a prefix bound to its namespace, or declaring one.
  if (IsOneSplice(before, after, escaped, false)) return;
  if (after.size() > before.size()) {
    const size_t prefix = CommonPrefix(before, after);
    const size_t suffix = CommonSuffix(before, after);
    const size_t added = after.size() - before.size();
    const size_t lowest = before.size() > suffix ? before.size() - suffix : 0;
    for (size_t a = lowest; a <= prefix && a <= before.size(); ++a) {
      const std::string x = after.substr(a, added);
      if (IsAddedElement(x, wanted.local, escaped)) return;
    }
    // A self-closing element opened: "/>" (and what stood before it in the tag from "/") became ">value</Q>".
    if (prefix < before.size() && before[prefix] == '/') {
      const size_t end = before.find('>', prefix);
      if (end != std::string::npos && after.compare(0, prefix, before, 0, prefix) == 0 &&
          after.size() - (before.size() - end - 1) >= prefix &&
          after.compare(after.size() - (before.size() - end - 1), std::string::npos, before, end + 1,
                        std::string::npos) == 0) {
        const std::string opened = after.substr(prefix, after.size() - (before.size() - end - 1) - prefix);
        if (opened.compare(0, 1 + escaped.size() + 2, ">" + escaped + "</") == 0 && opened.back() == '>') return;
      }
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

// The WordprocessingML editor: its element, written for the root's scopes,
// replaces the one found, is inserted once, or the one found is removed.
void CheckWordSettingsEdit(uint8_t choice, const std::string& value, const std::string& before) {
  const SettingsChoice& c = kSettings[(choice >> 2) % (sizeof kSettings / sizeof kSettings[0])];
  const bool set = choice & 1;
  const std::vector<std::pair<std::string, std::string>> attributes = {{"val", value}};
  std::string after = before;
  const bool ok = PatchWordSettingsElement(&after, c.local, attributes, set);
  if (!ok) {
    if (after != before) Fail("PatchWordSettingsElement failed but changed the text");
    return;
  }
  if (after == before) return;
  XmlNamespaceScopes scopes;
  XmlElementSpan root;
  if (FindXmlRootNamed(before, {{XmlNamespace::kWordprocessing, "settings"}, {XmlNamespace::kNone, "settings"}},
                       &scopes, &root) != XmlSearch::kFound) {
    Fail("PatchWordSettingsElement changed a text without a settings root");
  }
  if (IsOneSplice(before, after, set ? WriteSettingsElement(scopes, c.local, attributes) : std::string(), false)) {
    return;
  }
  Fail("PatchWordSettingsElement changed bytes outside the element");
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
  const XmlName wanted = ConventionalName(name.c_str(), XmlNamespace::kNone);
  const bool tokenised = ForEachXmlStartTagScoped(
      before, XmlNamespace::kNone,
      [&](const XmlToken& tag, const std::vector<XmlAttribute>& list, const XmlNamespaceScopes& scopes) {
        for (const XmlAttribute& a : list) {
          if (a.valueStart <= tag.start || a.valueEnd >= tag.end || before[a.valueStart - 1] != a.quote ||
              before[a.valueEnd] != a.quote) {
            Fail("an attribute value lies outside its tag or its quotes");
          }
          if (!AttributeNameIs(scopes, std::string_view(before).substr(a.nameStart, a.nameEnd - a.nameStart), wanted)) {
            continue;
          }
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
  std::vector<int> spaces;  // of each element and of its first attribute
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
    auto* read = static_cast<ReadNames*>(context);
    read->names.emplace_back(tag.name, tag.nameLength);
    read->spaces.push_back(static_cast<int>(ElementNamespace(*tag.scopes, std::string_view(tag.name, tag.nameLength))));
    return true;
  };
  handlers.end = [](void*, int) {};
  if (ScanXmlElements(text, handlers) != XmlScanOutcome::kAccepted) return;
  std::vector<std::string> tokenNames;
  std::vector<int> tokenSpaces;
  const bool tokenised = ForEachXmlStartTagScoped(
      text, XmlNamespace::kNone,
      [&](const XmlToken& tag, const std::vector<XmlAttribute>&, const XmlNamespaceScopes& scopes) {
        tokenNames.push_back(text.substr(tag.nameStart, tag.nameEnd - tag.nameStart));
        tokenSpaces.push_back(static_cast<int>(ElementNamespace(scopes, tokenNames.back())));
      });
  if (!tokenised) Fail("the reading scan accepts a text the tokens cannot read");
  if (tokenNames != read.names) Fail("the tokens and the reading scan see different elements");
  if (tokenSpaces != read.spaces) Fail("the tokens and the reading scan resolve names differently");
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
  switch (editor % 5) {
    case 0:
      CheckPropertyEdit(choice, value, text);
      break;
    case 1:
      CheckSettingsEdit(choice, value, text);
      break;
    case 4:
      CheckWordSettingsEdit(choice, value, text);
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
