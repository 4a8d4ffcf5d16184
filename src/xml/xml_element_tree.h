// The elements of an XML part as a tree of byte spans, each named by its
// namespace, and the part written again with some elements left out or
// unwrapped. The editors that restructure a part (accepting tracked
// changes, removing comments) decide by an element's ancestors and
// children, which a single pass over the tokens cannot see; every byte
// outside the elements they touch is copied as it was.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "xml/xml_namespaces.h"

struct XmlElementNode {
  size_t start = 0;         ///< offset of "<"
  size_t contentStart = 0;  ///< just after the start tag (== end when self-closing)
  size_t contentEnd = 0;    ///< offset of the end tag's "<" (== end when self-closing)
  size_t end = 0;           ///< just after the end tag
  size_t nameStart = 0;     ///< the qualified name in the start tag
  size_t nameEnd = 0;
  bool selfClosing = false;
  bool declaresNamespaces = false;  ///< its start tag binds a prefix or the default
  XmlNamespace space = XmlNamespace::kNone;
  std::string_view local;  ///< into the tree's text
  int parent = -1;
  std::vector<int> children;
};

struct XmlElementTree {
  std::vector<XmlElementNode> nodes;  ///< in document order of their start tags
  std::vector<int> roots;             ///< the top-level elements
};

/// Elements nested deeper than this make the tree fail: no part Word writes
/// comes near it, and the editors' recursion stays bounded.
constexpr int kXmlElementTreeMaxDepth = 256;

/// Builds the tree of `text` (kept by the caller: names point into it).
/// False when the text cannot be tokenised to its end, an end tag does not
/// match its start, an element is left open, or nesting is too deep.
bool BuildXmlElementTree(const std::string& text, XmlElementTree* tree);

/// True when the node is the element `local` of `space`.
inline bool XmlNodeIs(const XmlElementNode& node, XmlNamespace space, std::string_view local) {
  return node.space == space && node.local == local;
}

/// What a rewrite does with one element.
enum class XmlElementEdit : unsigned char {
  kKeep,    ///< written as it is, its children as their own edits say
  kDrop,    ///< left out with everything inside it
  kUnwrap,  ///< its tags left out, its content written in their place
};

/// The edits of a rewrite: one per node, and texts to write into the
/// content of kept elements.
struct XmlTreeEdits {
  std::vector<XmlElementEdit> edits;
  /// node index -> (number of its first children to write before the text,
  /// the text). A self-closing element that gets a text is written with a
  /// start and an end tag.
  std::map<int, std::pair<size_t, std::string>> insertions;
};

/// Appends what WriteEditedXmlTree writes for the content of node `index`
/// (between its tags, its insertion included) to *out.
bool WriteEditedXmlContent(const std::string& text, const XmlElementTree& tree, const XmlTreeEdits& edits, int index,
                           std::string* out);

/// Appends what WriteEditedXmlTree writes for node `index` itself, as its
/// edit says, to *out.
bool WriteEditedXmlElement(const std::string& text, const XmlElementTree& tree, const XmlTreeEdits& edits, int index,
                           std::string* out);

/// The text with the edits applied; every byte outside the edited elements
/// is copied. False when a self-closing element that must take a text
/// cannot be opened up.
bool WriteEditedXmlTree(const std::string& text, const XmlElementTree& tree, const XmlTreeEdits& edits,
                        std::string* out);
