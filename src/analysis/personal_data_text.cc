/*
 * Reads the strings the personal data places report out of a part's raw XML text: unescaped
 * attribute values, the trimmed character data of a range, and a range's attributes as name=value
 * pairs. Each range is read token by token with ReadXmlToken, starting where the last token ended.
 * The other helpers judge names and targets: case-blind prefix and suffix tests, XML entry names,
 * a path's last segment or folder, and whether a target reaches a local disk or a network share.
 */
#include "analysis/personal_data_text.h"

#include <string>
#include <vector>

#include "editing/xml_escaping.h"
#include "text/ascii.h"
#include "xml/xml_namespaces.h"

namespace personal_data {

// Expects start <= end; a start past the text makes substr throw std::out_of_range.
std::string Slice(const std::string& text, size_t start, size_t end) { return text.substr(start, end - start); }

std::string AttributeValue(const std::string& text, const XmlAttribute& attribute) {
  return UnescapeXml(Slice(text, attribute.valueStart, attribute.valueEnd));
}

std::string TextContent(const std::string& text, size_t from, size_t to) {
  std::string content;
  size_t at = from;
  while (at < to) {
    XmlToken token;
    // A failed read, or a token that does not advance, ends the loop with what was gathered so
    // far, so the scan cannot stall.
    if (!ReadXmlToken(text, at, &token) || token.end <= at) break;
    if (token.kind == XmlTokenKind::kText || token.kind == XmlTokenKind::kCData) {
      // CDATA keeps its content literally, without the 9-character "<![CDATA[" opener and the
      // 3-character "]]>" closer.
      std::string piece = token.kind == XmlTokenKind::kText ? UnescapeXml(Slice(text, token.start, token.end))
                                                            : Slice(text, token.start + 9, token.end - 3);
      const size_t first = piece.find_first_not_of(" \t\r\n");
      if (first != std::string::npos) {
        const size_t last = piece.find_last_not_of(" \t\r\n");
        // Pieces are trimmed, blank ones are dropped, and one space joins the rest: "<a> Hi
        // </a><b>there</b>" gives "Hi there".
        if (!content.empty()) content += ' ';
        content += piece.substr(first, last - first + 1);
      }
    }
    at = token.end;
  }
  return content;
}

// For elements such as the mail merge data, whose content is held in
// attributes.
std::string AttributeValues(const std::string& text, size_t from, size_t to) {
  std::string values;
  size_t at = from;
  while (at < to) {
    XmlToken token;
    std::vector<XmlAttribute> attributes;
    if (!ReadXmlToken(text, at, &token, &attributes) || token.end <= at) break;
    if (token.kind == XmlTokenKind::kStartTag || token.kind == XmlTokenKind::kEmptyElementTag) {
      for (const XmlAttribute& attribute : attributes) {
        const std::string name = Slice(text, attribute.nameStart, attribute.nameEnd);
        if (IsNamespaceDeclaration(name)) continue;
        if (!values.empty()) values += "; ";
        values += name + "=" + AttributeValue(text, attribute);
      }
    }
    at = token.end;
  }
  return values;
}

bool EndsWithNoCase(const std::string& text, const char* suffix) {
  const size_t n = std::char_traits<char>::length(suffix);
  return text.size() >= n && EqualsIgnoringAsciiCase(text.substr(text.size() - n), suffix);
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  const size_t n = std::char_traits<char>::length(prefix);
  return text.size() >= n && EqualsIgnoringAsciiCase(text.substr(0, n), prefix);
}

bool IsXmlEntry(const std::string& name) {
  return EndsWithNoCase(name, ".xml") || EndsWithNoCase(name, ".rels") || EndsWithNoCase(name, ".psmdcp");
}

// What a template path keeps, since the name alone tells no one's folder.
std::string FileNameOf(const std::string& path) {
  // Either separator counts: "C:\Docs/t.dotx" gives "t.dotx".
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool HasFolder(const std::string& path) { return path.find_first_of("/\\") != std::string::npos; }

const char* LocalOrNetworkKind(const std::string& target) {
  if (StartsWithNoCase(target, "file:")) return "local path";
  // Two equal leading slashes, as in \\server or //server, mean a share.
  if (target.size() >= 2 && (target[0] == '\\' || target[0] == '/') && target[1] == target[0]) return "network path";
  if (target.size() >= 3 && ((target[0] | 0x20) >= 'a' && (target[0] | 0x20) <= 'z') && target[1] == ':' &&
      (target[2] == '\\' || target[2] == '/'))
    return "local path";
  return nullptr;
}

}  // namespace personal_data
