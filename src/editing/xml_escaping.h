// Escaping for values spliced into XML text, and reading them back.
#pragma once

#include <string>

/// "&", "<", ">" escaped; quotes kept.
std::string EscapeXmlText(const std::string& text);

/// As EscapeXmlText, plus the delimiting quote character (" or ').
std::string EscapeXmlAttribute(const std::string& text, char quote);

/// Entity and character references replaced, in one pass.
std::string UnescapeXml(const std::string& text);
