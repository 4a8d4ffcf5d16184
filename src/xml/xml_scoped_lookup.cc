/*
 * Walks the token stream of ReadXmlToken as the lookups of xml_scanner.h do, but also keeps an
 * XmlNamespaceScopes current so that names are compared by namespace rather than as written. Each
 * start or empty-element tag first has its namespace declarations added at its own depth, and its
 * name is then resolved under those bindings. An empty-element tag's bindings end at once; a start
 * tag's end when its end tag arrives. The root is depth 1, the element search numbers depths from
 * the depth it is given, and FindXmlElementEnd supplies the whole span of a matching element.
 */
#include "xml/xml_scoped_lookup.h"

#include <string_view>

namespace {

// Open elements a lookup follows at most, as FindXmlElementEnd does.
constexpr int kDeepestElement = 1000;

bool IsStartOfElement(const XmlToken& token) {
  return token.kind == XmlTokenKind::kStartTag || token.kind == XmlTokenKind::kEmptyElementTag;
}

std::string_view NameOf(const std::string& text, size_t start, size_t end) {
  return std::string_view(text).substr(start, end - start);
}

// Gives the index of the first name the tag matches, or names.size() when none does, which is why
// callers test matched < names.size().
size_t MatchName(const std::string& text, const XmlToken& tag, const XmlNamespaceScopes& scopes,
                 const std::vector<XmlName>& names) {
  size_t i = 0;
  while (i < names.size() && !XmlTagNameIs(text, tag, scopes, names[i])) ++i;
  return i;
}

}  // namespace

// Attributes that are not namespace declarations are ignored; depth is what a later
// EndXmlNamespaceScope call uses to drop these bindings.
void DeclareTagNamespaces(const std::string& text, const std::vector<XmlAttribute>& attributes, int depth,
                          XmlNamespaceScopes* scopes) {
  for (const XmlAttribute& attribute : attributes) {
    const std::string_view name = NameOf(text, attribute.nameStart, attribute.nameEnd);
    if (!IsNamespaceDeclaration(name)) continue;
    DeclareXmlNamespace(scopes, name, NameOf(text, attribute.valueStart, attribute.valueEnd), depth);
  }
}

bool XmlTagNameIs(const std::string& text, const XmlToken& tag, const XmlNamespaceScopes& scopes, XmlName name) {
  return ElementNameIs(scopes, NameOf(text, tag.nameStart, tag.nameEnd), name);
}

XmlSearch FindXmlRootNamed(const std::string& text, const std::vector<XmlName>& names, XmlNamespaceScopes* scopes,
                           XmlElementSpan* root) {
  std::vector<XmlAttribute> attributes;
  XmlToken token;
  for (size_t at = 0;; at = token.end) {
    if (!ReadXmlToken(text, at, &token, &attributes)) {
      // A failed read at the text's end means every top-level element was passed without a match;
      // a failed read anywhere else means the text is malformed.
      return at >= text.size() ? XmlSearch::kAbsent : XmlSearch::kFailed;
    }
    if (token.kind == XmlTokenKind::kEndTag) return XmlSearch::kFailed;
    if (!IsStartOfElement(token)) continue;
    DeclareTagNamespaces(text, attributes, 1, scopes);
    const size_t matched = MatchName(text, token, *scopes, names);
    XmlElementSpan element;
    // The end of each top-level element is found, matching or not, so its content is skipped
    // whole: a wanted name nested inside another element is never taken for the root.
    if (!FindXmlElementEnd(text, token, matched, &element)) return XmlSearch::kFailed;
    if (matched < names.size()) {
      *root = element;
      return XmlSearch::kFound;
    }
    // Only a passed-over element loses its bindings; a found root returns with them still in
    // *scopes.
    EndXmlNamespaceScope(scopes, 1);
    token.end = element.end;
  }
}

XmlSearch FindXmlElementNamed(const std::string& text, const std::vector<XmlName>& names, size_t from, size_t to,
                              const XmlNamespaceScopes& outer, int depth, XmlElementSpan* span) {
  if (to > text.size()) to = text.size();
  // A copy, so bindings met during the search never reach the caller's scopes.
  XmlNamespaceScopes scopes = outer;
  std::vector<XmlAttribute> attributes;
  XmlToken token;
  int open = depth;
  for (size_t at = from; at < to; at = token.end) {
    if (!ReadXmlToken(text, at, &token, &attributes)) return XmlSearch::kFailed;
    if (token.kind == XmlTokenKind::kEndTag) {
      // Closing more than was opened here leaves the element the search was given.
      if (open <= depth) return XmlSearch::kFailed;
      // The element being closed sits at depth open, so its bindings are dropped before the count
      // falls.
      EndXmlNamespaceScope(&scopes, open);
      --open;
      continue;
    }
    if (!IsStartOfElement(token)) continue;
    // At most kDeepestElement elements may be open below the starting depth before the search
    // gives up with kFailed.
    if (open - depth >= kDeepestElement) return XmlSearch::kFailed;
    DeclareTagNamespaces(text, attributes, open + 1, &scopes);
    const size_t matched = MatchName(text, token, scopes, names);
    if (matched < names.size()) {
      XmlElementSpan found;
      // A match whose end lies past to is kFailed, since the range was not read to its end.
      if (!FindXmlElementEnd(text, token, matched, &found) || found.end > to) return XmlSearch::kFailed;
      *span = found;
      return XmlSearch::kFound;
    }
    if (token.kind == XmlTokenKind::kStartTag) {
      ++open;
    } else {
      // An empty-element tag opens nothing, so its bindings end at once.
      EndXmlNamespaceScope(&scopes, open + 1);
    }
  }
  return XmlSearch::kAbsent;
}

bool ForEachXmlStartTagScoped(const std::string& text, XmlNamespace undeclaredDefault,
                              const std::function<void(const XmlToken& tag, const std::vector<XmlAttribute>& attributes,
                                                       const XmlNamespaceScopes& scopes)>& visit) {
  XmlNamespaceScopes scopes;
  scopes.undeclaredDefault = undeclaredDefault;
  std::vector<XmlAttribute> attributes;
  XmlToken token;
  int open = 0;
  for (size_t at = 0; at < text.size(); at = token.end) {
    if (!ReadXmlToken(text, at, &token, &attributes)) return false;
    if (token.kind == XmlTokenKind::kEndTag) {
      // A stray end tag closes nothing: the scopes stay as they are.
      if (open > 0) {
        EndXmlNamespaceScope(&scopes, open);
        --open;
      }
      continue;
    }
    if (!IsStartOfElement(token)) continue;
    DeclareTagNamespaces(text, attributes, open + 1, &scopes);
    // The visitor sees the bindings with the tag's own declarations included.
    visit(token, attributes, scopes);
    if (token.kind == XmlTokenKind::kStartTag) {
      ++open;
    } else {
      EndXmlNamespaceScope(&scopes, open + 1);
    }
  }
  return true;
}
