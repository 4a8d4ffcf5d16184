#include "editing/xml_escaping.h"

#include <cstdlib>

#include "text/text_codec.h"

namespace {

// A character reference counts only when strtoul consumes the whole name
// after "#" (or "#x") and reads at least one digit.
bool ReadCharacterReference(const std::string& name, unsigned long* codePoint) {
  int base = 10;
  size_t digitsAt = 1;
  if (name.size() >= 3 && (name[1] == 'x' || name[1] == 'X')) {
    base = 16;
    digitsAt = 2;
  }
  const std::string digits = name.substr(digitsAt);
  const char* begin = digits.c_str();
  char* end = nullptr;
  unsigned long value = std::strtoul(begin, &end, base);
  if (end == begin || end != begin + digits.size()) return false;
  *codePoint = value;
  return true;
}

}  // namespace

std::string EscapeXmlText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '\r') {
      // A literal CR reads back as LF (line-end normalisation); the
      // reference keeps it.
      out += "&#13;";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string EscapeXmlAttribute(const std::string& text, char quote) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"' && quote == '"') {
      out += "&quot;";
    } else if (c == '\'' && quote == '\'') {
      out += "&apos;";
    } else if (c == '\r' || c == '\n' || c == '\t') {
      // Attribute-value normalisation turns these into spaces unless they
      // are written as references.
      out += c == '\r' ? "&#13;" : c == '\n' ? "&#10;" : "&#9;";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string UnescapeXml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t p = 0;
  while (p < text.size()) {
    if (text[p] != '&') {
      out.push_back(text[p]);
      ++p;
      continue;
    }
    size_t q = text.find(';', p + 1);
    if (q == std::string::npos) {
      // No later "&" can find a ";" either, so the rest is copied as it is.
      // Searching again from each one made a long value of bare "&" take
      // minutes (a few kilobytes of package held megabytes of them).
      out.append(text, p, std::string::npos);
      break;
    }
    const std::string name = text.substr(p + 1, q - p - 1);
    unsigned long codePoint = 0;
    if (name == "amp") {
      out.push_back('&');
    } else if (name == "lt") {
      out.push_back('<');
    } else if (name == "gt") {
      out.push_back('>');
    } else if (name == "quot") {
      out.push_back('"');
    } else if (name == "apos") {
      out.push_back('\'');
    } else if (!name.empty() && name[0] == '#' && ReadCharacterReference(name, &codePoint)) {
      // Beyond Unicode the reference vanishes rather than producing a byte
      // sequence no reader accepts (the check comes before the narrowing).
      if (codePoint < 0x110000) AppendUtf8(static_cast<char32_t>(codePoint), &out);
    } else {
      out.append(text, p, q - p + 1);
    }
    p = q + 1;
  }
  return out;
}
