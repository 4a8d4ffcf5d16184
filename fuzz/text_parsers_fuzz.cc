// The small text readers on any text: dates, XML references, author renaming
// requests, language names, ini files and relationships parts. Each must hold what its callers
// count on.
//
// Input: a byte choosing the reader, then its text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/dates.h"
#include "editing/author_renaming.h"
#include "editing/xml_escaping.h"
#include "fuzz_support.h"
#include "host/language.h"
#include "package/package_reader.h"
#include "package/package_relationships.h"
#include "platform/platform.h"
#include "plugin/rename_request.h"
#include "text/text_codec.h"
#include "xml/xml_scanner.h"

namespace {

// Prints the reason to stderr and then traps, so the fuzzer records a crash that carries its
// message.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  __builtin_trap();
}

// Ticks per second of the count that FileTimeToSystemTime reads, 10^7 of them, so each tick is 100
// ns. A tick count divisible by it is a whole second.
constexpr uint64_t kTicksPerSecond = 10000000;

void CheckDate(const std::string& text) {
  uint64_t time = 0;
  // Only dates the parser accepts are checked; a rejected text ends the check here.
  if (!ParseW3cdtf(text, &time)) return;
  // Whatever it accepts is an instant a host can show and we can write back.
  SystemTime fields;
  if (!FileTimeToSystemTime(time, &fields)) Fail("ParseW3cdtf gave a time beyond the calendar");
  if (fields.year < 1601 || fields.month < 1 || fields.month > 12 || fields.day < 1 || fields.day > 31 ||
      fields.hour > 23 || fields.minute > 59 || fields.second > 59) {
    Fail("ParseW3cdtf gave fields out of range");
  }
  // For example, 15 s is 150000000 ticks and passes, while 1.5 s is 15000000 ticks and fails.
  if (time % kTicksPerSecond != 0) Fail("ParseW3cdtf gave a fraction of a second");
  const std::string written = FormatW3cdtf(&time);
  uint64_t again = 0;
  // Writing and reading the date again must give back the same tick count, not only a date that
  // writes out the same.
  if (written.empty() || !ParseW3cdtf(written, &again) || again != time) {
    Fail("a parsed date does not survive being written and read again");
  }
}

void CheckUnescape(const std::string& text) {
  const std::string plain = UnescapeXml(text);
  // Unescaping must never lengthen a text, whatever references it holds.
  if (plain.size() > text.size()) Fail("UnescapeXml made the text longer");
  if (text.find('&') == std::string::npos && plain != text) Fail("UnescapeXml changed a text without references");
  if (UnescapeXml(EscapeXmlText(text)) != text) Fail("escaped text does not read back");
  // Both quote kinds are tried, because a value may be written between either. Its own quote must
  // not appear inside it, or it would end the attribute too early.
  for (char quote : {'"', '\''}) {
    const std::string escaped = EscapeXmlAttribute(text, quote);
    if (escaped.find(quote) != std::string::npos) Fail("an escaped attribute value holds its quote");
    if (UnescapeXml(escaped) != text) Fail("an escaped attribute value does not read back");
  }
}

void CheckRenameRequest(const std::string& text) {
  std::u16string request;
  // The request reader takes UTF-16, so input that is not valid UTF-8 is skipped.
  if (!Utf8ToWide(text, &request)) return;
  AuthorRenaming renaming;
  // Sentinel values are set before parsing. If the parser keeps them when the text does not spell
  // them, it has not reset the structure between requests.
  renaming.allAuthorsName = "left over";
  renaming.pairs.emplace_back("left", "over");
  ParseRenameRequest(request, &renaming);
  // A request is treated as structured once it holds a tab-separated PAIR or ALL marker. Only then
  // must the names be free of tab and line separators.
  const bool structured =
      request.find(u"PAIR\t") != std::u16string::npos || request.find(u"ALL\t") != std::u16string::npos;
  for (const auto& pair : renaming.pairs) {
    if (pair.first.empty() || pair.second.empty()) Fail("a renaming pair with an empty name");
    if (!IsValidUtf8(pair.first) || !IsValidUtf8(pair.second)) Fail("a renaming name is no UTF-8");
    if (structured && (pair.first.find_first_of("\t\n\r") != std::string::npos ||
                       pair.second.find_first_of("\t\n\r") != std::string::npos)) {
      Fail("a structured renaming name holds a separator");
    }
    if (pair == std::make_pair(std::string("left"), std::string("over")) && text.find("left") == std::string::npos) {
      Fail("a previous request's pair survived");
    }
  }
  if (!IsValidUtf8(renaming.allAuthorsName)) Fail("the name for all authors is no UTF-8");
  if (renaming.allAuthorsName == "left over" && text.find("left over") == std::string::npos) {
    Fail("a previous request's name for all authors survived");
  }
  if (structured && renaming.allAuthorsName.find_first_of("\t\n\r") != std::string::npos) {
    Fail("a structured name for all authors holds a separator");
  }
}

void CheckLanguage(const std::string& text) {
  const std::string code = ExtractLanguageCode(text);
  // An empty code means no code was found, and that case is not an error.
  if (code.empty()) return;
  if (code.size() < 3 || code.size() > 8) Fail("a language code of the wrong length");
  // Rejects backslash, slash and every ASCII capital letter.
  if (code.find_first_of("\\/ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos) {
    Fail("a language code with a folder separator or a capital");
  }
  const std::string normalized = NormalizeLanguageCode(code);
  if (normalized.empty()) Fail("a language code normalized to nothing");
  for (const std::string& candidate : BuildLanguageCandidates(code)) {
    if (candidate.empty()) Fail("an empty language candidate");
  }
}

// Input: capacity byte, then "section\tkey\n", then the file.
void CheckProfile(const std::string& input) {
  if (input.empty()) return;
  // The capacity is a single byte, 0 to 255. For example, "\x05Sec\tKey\n…" gives capacity 5,
  // section "Sec" and key "Key", so the value must be at most 4 characters.
  const size_t capacity = static_cast<unsigned char>(input[0]);
  const size_t lineEnd = input.find('\n', 1);
  if (lineEnd == std::string::npos) return;
  const std::string names = input.substr(1, lineEnd - 1);
  const size_t tab = names.find('\t');
  if (tab == std::string::npos) return;
  std::u16string section, key;
  if (!Utf8ToWide(names.substr(0, tab), &section) || !Utf8ToWide(names.substr(tab + 1), &key)) return;
  std::string file = input.substr(lineEnd + 1);
  // A section of our own after the fuzzer's text must be found as written,
  // unless the text is UTF-16 or already holds a section of that name.
  const std::string planted = "\n[QuilletProbe]\nprobe = \"planted value\"\n";
  std::string lowered = file;
  // Lowercases ASCII only, which is enough to find the probe section under any casing.
  for (char& c : lowered) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  // A file starting with FF FE is read as UTF-16, so bytes appended to it would not read as
  // planted.
  const bool probe = !(file.size() >= 2 && static_cast<unsigned char>(file[0]) == 0xFF &&
                       static_cast<unsigned char>(file[1]) == 0xFE) &&
                     lowered.find("quilletprobe") == std::string::npos;
  // The planted text starts with a newline, so its section header begins a line even when the
  // fuzzer's last line has no line ending.
  file += planted;

  const std::string path = FuzzFolder() + "/profile.ini";
  if (!WriteFileBytes(path, file)) Fail("cannot write");
  const std::u16string fallback = u"fallback";
  const std::u16string value = ReadProfileString(path, section, key, fallback, capacity);
  // One slot of the capacity is kept for a terminator. Capacity 0 therefore allows only the empty
  // value, and capacity 5 allows 4 characters.
  if (capacity == 0 ? !value.empty() : value.size() > capacity - 1) Fail("a profile value longer than allowed");
  if (value.find_first_of(u"\r\n") != std::u16string::npos) Fail("a profile value runs over its line");
  if (probe) {
    // Section and key are asked for in a casing other than the written one, so the lookup must
    // ignore case. Capacity 64 is enough for "planted value".
    const std::u16string planted16 = ReadProfileString(path, u"quilletprobe", u"PROBE", fallback, 64);
    if (planted16 != u"planted value") Fail("a section after the text was not read as written");
  }
  // Removes the file afterwards so the next input starts without one.
  RemoveIfPresent(path);
}

// A relationships part: every target resolves to a clean entry name, and a
// relationship added to a part that reads to its end is found there under
// an id none of the others has.
void CheckRelationships(const std::string& text) {
  std::vector<std::string> ids;
  for (const PackageRelationship& relationship : ParseRelationships(text)) {
    ids.push_back(relationship.id);
    // Each target is resolved from the package root, from a part one folder deep and from a part
    // two folders deep.
    for (const char* source : {"", "word/document.xml", "a/b/c.xml"}) {
      const std::string name = ResolveRelationshipTarget(source, relationship.target);
      if (name.empty()) continue;
      if (name[0] == '/') Fail("a resolved target starts at the root");
      // Slashes are added at both ends, so empty, . or .. segments at the edges show up too. For
      // example, "a/../b" becomes "/a/../b/", which contains "/../".
      const std::string walled = "/" + name + "/";
      if (walled.find("//") != std::string::npos || walled.find("/./") != std::string::npos ||
          walled.find("/../") != std::string::npos) {
        Fail("a resolved target keeps an empty, . or .. segment");
      }
    }
  }
  const std::string type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings";
  // The target holds & and ", so it reads back only if the writer escapes both.
  const std::string added = AddRelationship(text, type, "fuzz&\"added\".xml");
  // An empty result means nothing was added, and there is nothing to read back.
  if (added.empty()) return;
  // The added relationship is required only when the whole text tokenises to its end.
  const bool whole = ForEachXmlStartTag(added, [](const XmlToken&, const std::vector<XmlAttribute>&) {});
  bool found = false;
  for (const PackageRelationship& relationship : ParseRelationships(added)) {
    if (relationship.type != type || relationship.target != "fuzz&\"added\".xml") continue;
    found = true;
    // The new id must differ from every id that was there before.
    for (const std::string& id : ids) {
      if (id == relationship.id) Fail("an added relationship took an id already there");
    }
  }
  if (whole && !found) Fail("an added relationship cannot be read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An empty input carries no chooser byte and is skipped.
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  // 'F' chooses the relationships reader; the other readers keep the
  // choices their seeds were written for.
  if (data[0] == 'F') {
    CheckRelationships(text);
    return 0;
  }
  // 'F' is 70, and 70 % 5 = 0, so without the test above it would go to the date reader. Remainder
  // 4 goes to the profile reader through default.
  switch (data[0] % 5) {
    case 0:
      CheckDate(text);
      break;
    case 1:
      CheckUnescape(text);
      break;
    case 2:
      CheckRenameRequest(text);
      break;
    case 3:
      CheckLanguage(text);
      break;
    default:
      CheckProfile(text);
      break;
  }
  return 0;
}
