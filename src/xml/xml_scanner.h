// The tokens of an XML part's text, with their byte offsets, and the element
// lookups the editors splice by. The lexical rules are the reading scan's
// (tinyxml2 9's): comments, CDATA sections, processing instructions and
// "<!...>" declarations (a document type with its internal subset) are never
// taken for elements, and a ">" inside a quoted attribute value does not end
// a tag. Whatever cannot be tokenised up to the point an answer needs makes
// the lookup fail, so that an editor refuses instead of guessing.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

enum class XmlTokenKind {
  kText,                   ///< character data up to the next "<"
  kStartTag,               ///< <name ...>
  kEmptyElementTag,        ///< <name .../>
  kEndTag,                 ///< </name>, blanks (and, as tinyxml2 allows, attributes) before ">"
  kComment,                ///< <!-- ... -->
  kCData,                  ///< <![CDATA[ ... ]]>
  kProcessingInstruction,  ///< <? ... ?>, the XML declaration among them
  kDeclaration,            ///< <!DOCTYPE ...> (an internal subset in [...] included) or another <!...>
};

struct XmlToken {
  XmlTokenKind kind = XmlTokenKind::kText;
  size_t start = 0;      ///< offset of its first byte ("<" for markup)
  size_t end = 0;        ///< just after its last byte
  size_t nameStart = 0;  ///< tags: offset of the name
  size_t nameEnd = 0;    ///< tags: just after the name
};

struct XmlAttribute {
  size_t nameStart = 0;
  size_t nameEnd = 0;
  size_t valueStart = 0;  ///< just after the opening quote
  size_t valueEnd = 0;    ///< offset of the closing quote
  char quote = '"';
};

/// Reads the token at offset; false when none can be read there (the end of
/// the text, a NUL byte, an unterminated or malformed construct). Attributes
/// of a start or empty-element tag go to *attributes when given.
bool ReadXmlToken(const std::string& text, size_t offset, XmlToken* token,
                  std::vector<XmlAttribute>* attributes = nullptr);

/// True when the token is a tag whose name is exactly `name`.
bool XmlTokenNameIs(const std::string& text, const XmlToken& token, const std::string& name);

struct XmlElementSpan {
  size_t start = 0;          ///< offset of "<"
  size_t end = 0;            ///< just after the end tag (or the empty-element tag)
  size_t matched = 0;        ///< index of the matched name in the list
  bool selfClosing = false;  ///< written as <name/>
  size_t nameEnd = 0;        ///< just after the name in the start tag
  size_t contentStart = 0;   ///< just after the start tag (== end when self-closing)
  size_t contentEnd = 0;     ///< offset of the end tag's "<" (== end when self-closing)
};

enum class XmlSearch {
  kFound,
  kAbsent,  ///< the text was tokenised and holds no such element
  kFailed,  ///< the text cannot be tokenised up to the answer
};

/// Completes the span of the element whose start tag is `tag`: its end tag
/// is found by nesting depth, every end tag inside having to match its start.
bool FindXmlElementEnd(const std::string& text, const XmlToken& tag, size_t matched, XmlElementSpan* span);

/// The first element named by one of names whose start tag lies in
/// [from, to), at any depth; from must be where a token starts. Markup inside
/// comments, CDATA sections and processing instructions is content.
XmlSearch FindXmlElement(const std::string& text, const std::vector<std::string>& names, size_t from, size_t to,
                         XmlElementSpan* span);

/// The first element at the top of the text named by one of names, as
/// tinyxml2's FirstChildElement(name) finds the root; elements of other
/// names before it are passed over whole.
XmlSearch FindXmlRoot(const std::string& text, const std::vector<std::string>& names, XmlElementSpan* root);

/// Calls visit for every start and empty-element tag of the text in order,
/// with its attributes; false when the text cannot be tokenised to its end
/// (the tags before that point have then been visited).
bool ForEachXmlStartTag(
    const std::string& text,
    const std::function<void(const XmlToken& tag, const std::vector<XmlAttribute>& attributes)>& visit);

/// Removes the processing instructions that stand after the first element's
/// start, which tinyxml2 refuses although XML allows them anywhere; true
/// when it removed any. A text that cannot be tokenised stays as it is.
bool DropInnerProcessingInstructions(std::string* text);
