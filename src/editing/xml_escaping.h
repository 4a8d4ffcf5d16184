// Escaping for values spliced into XML text, and reading them back.
#pragma once

#include <string>

/// "&", "<", ">" escaped, CR as "&#13;"; quotes, tab and LF kept.
std::string EscapeXmlText(const std::string& text);

/// "&", "<", ">", the delimiting quote character (" or ') and CR, LF and
/// tab as references.
std::string EscapeXmlAttribute(const std::string& text, char quote);

/// Entity and character references replaced, in one pass.
std::string UnescapeXml(const std::string& text);
