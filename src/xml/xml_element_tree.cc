/*
 * Builds a flat tree of element byte spans from XML text in one token scan, then writes the text
 * back with per-node edits applied. BuildXmlElementTree keeps a stack of open node indices and
 * links each new node to the top of that stack. It fills contentEnd and end when the matching end
 * tag arrives, and opens and closes namespace scopes by tag depth. TreeWriter walks the tree
 * recursively and copies the source bytes between children unchanged, so the tree must come from
 * the same text.
 */
#include "xml/xml_element_tree.h"

#include "xml/xml_scanner.h"
#include "xml/xml_scoped_lookup.h"

bool BuildXmlElementTree(const std::string& text, XmlElementTree* tree) {
  tree->nodes.clear();
  tree->roots.clear();
  XmlNamespaceScopes scopes;
  std::vector<int> open;
  std::vector<XmlAttribute> attributes;
  size_t offset = 0;
  while (offset < text.size()) {
    XmlToken token;
    attributes.clear();
    // A token that does not move past offset fails the build, so the loop always advances.
    if (!ReadXmlToken(text, offset, &token, &attributes) || token.end <= offset) return false;
    offset = token.end;
    if (token.kind == XmlTokenKind::kStartTag || token.kind == XmlTokenKind::kEmptyElementTag) {
      // Depth counts the new element itself: a root is 1, so with a maximum of 256 the 257th
      // nested start tag fails.
      const int depth = static_cast<int>(open.size()) + 1;
      if (depth > kXmlElementTreeMaxDepth) return false;
      // The tag's own xmlns attributes are declared before its name is resolved, so <b:p
      // xmlns:b="urn:b"/> is named by urn:b.
      DeclareTagNamespaces(text, attributes, depth, &scopes);
      XmlElementNode node;
      node.start = token.start;
      node.nameStart = token.nameStart;
      node.nameEnd = token.nameEnd;
      for (const XmlAttribute& attribute : attributes) {
        const std::string_view name =
            std::string_view(text).substr(attribute.nameStart, attribute.nameEnd - attribute.nameStart);
        node.declaresNamespaces = node.declaresNamespaces || IsNamespaceDeclaration(name);
      }
      std::string_view local;
      node.space = ElementNamespace(
          scopes, std::string_view(text).substr(token.nameStart, token.nameEnd - token.nameStart), &local);
      node.local = local;
      node.parent = open.empty() ? -1 : open.back();
      const int index = static_cast<int>(tree->nodes.size());
      if (node.parent < 0) {
        tree->roots.push_back(index);
      } else {
        tree->nodes[static_cast<size_t>(node.parent)].children.push_back(index);
      }
      if (token.kind == XmlTokenKind::kEmptyElementTag) {
        node.selfClosing = true;
        node.contentStart = node.contentEnd = node.end = token.end;
        // A self-closing element has no end tag, so the scope opened for its declarations at this
        // depth is closed at once.
        EndXmlNamespaceScope(&scopes, depth);
      } else {
        node.contentStart = token.end;
        open.push_back(index);
      }
      tree->nodes.push_back(std::move(node));
    } else if (token.kind == XmlTokenKind::kEndTag) {
      if (open.empty()) return false;
      XmlElementNode& node = tree->nodes[static_cast<size_t>(open.back())];
      const std::string_view startName = std::string_view(text).substr(node.nameStart, node.nameEnd - node.nameStart);
      const std::string_view endName = std::string_view(text).substr(token.nameStart, token.nameEnd - token.nameStart);
      // Qualified names are compared as raw bytes, not by namespace: <a:x> closed by </b:x> fails.
      if (startName != endName) return false;
      node.contentEnd = token.start;
      node.end = token.end;
      EndXmlNamespaceScope(&scopes, static_cast<int>(open.size()));
      open.pop_back();
    }
  }
  return open.empty();
}

namespace {

struct TreeWriter {
  const std::string& text;
  const XmlElementTree& tree;
  const XmlTreeEdits& edits;
  std::string* out;

  // Writes the node's inserted text when exactly `written` of its children have been handled;
  // dropped children count too, so the position follows the original child order.
  void Insertion(int index, size_t written) {
    const auto found = edits.insertions.find(index);
    if (found != edits.insertions.end() && found->second.first == written) *out += found->second.second;
  }

  bool Content(int index) {
    const XmlElementNode& node = tree.nodes[static_cast<size_t>(index)];
    size_t at = node.contentStart;
    Insertion(index, 0);
    for (size_t k = 0; k < node.children.size(); ++k) {
      const XmlElementNode& child = tree.nodes[static_cast<size_t>(node.children[k])];
      out->append(text, at, child.start - at);
      if (!Node(node.children[k])) return false;
      at = child.end;
      // Called after each child, so an insertion whose first is k + 1 lands right after the child
      // at position k.
      Insertion(index, k + 1);
    }
    out->append(text, at, node.contentEnd - at);
    return true;
  }

  bool Node(int index) {
    const XmlElementNode& node = tree.nodes[static_cast<size_t>(index)];
    switch (edits.edits[static_cast<size_t>(index)]) {
      case XmlElementEdit::kDrop:
        return true;
      case XmlElementEdit::kUnwrap:
        // An unwrapped element writes only its content, and its insertion is still written.
        return Content(index);
      case XmlElementEdit::kKeep:
        break;
    }
    if (node.selfClosing) {
      const auto found = edits.insertions.find(index);
      if (found == edits.insertions.end() || found->second.second.empty()) {
        out->append(text, node.start, node.end - node.start);
        return true;
      }
      // "<name .../>" becomes "<name ...>" + the text + "</name>".
      size_t close = node.end - 1;
      // The last two bytes must be "/>" after the name; for <c x="1" /> the copy stops before "/"
      // and keeps the space, giving <c x="1" >, then the text, then </c>.
      if (close <= node.nameEnd || text[close] != '>' || text[close - 1] != '/') return false;
      out->append(text, node.start, close - 1 - node.start);
      *out += '>';
      *out += found->second.second;
      *out += "</";
      out->append(text, node.nameStart, node.nameEnd - node.nameStart);
      *out += '>';
      return true;
    }
    out->append(text, node.start, node.contentStart - node.start);
    if (!Content(index)) return false;
    out->append(text, node.contentEnd, node.end - node.contentEnd);
    return true;
  }
};

}  // namespace

bool WriteEditedXmlContent(const std::string& text, const XmlElementTree& tree, const XmlTreeEdits& edits, int index,
                           std::string* out) {
  // One edit per node is required because Node indexes edits by node index with no further check.
  if (edits.edits.size() != tree.nodes.size()) return false;
  TreeWriter writer{text, tree, edits, out};
  return writer.Content(index);
}

bool WriteEditedXmlElement(const std::string& text, const XmlElementTree& tree, const XmlTreeEdits& edits, int index,
                           std::string* out) {
  if (edits.edits.size() != tree.nodes.size()) return false;
  TreeWriter writer{text, tree, edits, out};
  return writer.Node(index);
}

bool WriteEditedXmlTree(const std::string& text, const XmlElementTree& tree, const XmlTreeEdits& edits,
                        std::string* out) {
  if (edits.edits.size() != tree.nodes.size()) return false;
  std::string written;
  written.reserve(text.size());
  TreeWriter writer{text, tree, edits, &written};
  size_t at = 0;
  for (int root : tree.roots) {
    const XmlElementNode& node = tree.nodes[static_cast<size_t>(root)];
    // Bytes before, between and after the roots, such as the declaration, comments and whitespace,
    // are copied as they are.
    written.append(text, at, node.start - at);
    if (!writer.Node(root)) return false;
    at = node.end;
  }
  written.append(text, at, std::string::npos);
  // The output is built in a local string and swapped in only on success, so *out is unchanged on
  // failure; the Content and Element writers append to *out directly.
  out->swap(written);
  return true;
}
