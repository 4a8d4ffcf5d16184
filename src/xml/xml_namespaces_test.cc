/*
 * Checks that prefixes resolve by their bindings in force, the same way in three consumers: the
 * reading scan's start-tag callbacks, the scoped token walk and the scoped element search, all fed
 * the texts of ScopeCases. Further tests check that FindPrefixFor offers only a prefix an in-force
 * binding gives WordprocessingML, and that the prefix ResolveXmlPrefix remembers never outlives a
 * binding made or ended. The last test covers the predefined xml: prefix and the URI lookups for
 * "" and an unknown URI.
 */
#include "xml/xml_namespaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xml/reading_scan.h"
#include "xml/xml_scoped_lookup.h"

namespace {

const std::string kWordUri = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// The strict conformance URI, which must resolve to kWordprocessing just like kWordUri.
const std::string kStrictW = "http://purl.oclc.org/ooxml/wordprocessingml/main";
constexpr XmlName kIns = {XmlNamespace::kWordprocessing, "ins"};
constexpr XmlName kAuthor = {XmlNamespace::kWordprocessing, "author"};

// One text and the authors its w:ins elements must yield; an element whose name resolves elsewhere
// (a rebound or unknown prefix) adds nothing to the list.
struct ScopeCase {
  const char* label;
  std::string text;
  std::vector<std::string> authors;  // of the w:ins elements, in order; "-" for one without
};

// Every lookup resolves the same way: the reading scan, the editors' scoped
// token walk and the scoped element search.
std::vector<ScopeCase> ScopeCases() {
  // Traces: with a default namespace, the unprefixed author is in no namespace, so the first ins
  // gives "-". An ins under w rebound to urn:x is kOther and is skipped. Under xmlns="" the inner
  // ins is in none, so only the outer one counts. In the deep case, the a:ins inside b (urn:1) is
  // skipped, giving "7" and then "8".
  return {
      {"prefix declared on the root", "<a:r xmlns:a=\"" + kWordUri + "\"><a:ins a:author=\"1\"/></a:r>", {"1"}},
      {"default namespace; unprefixed attributes are in none",
       "<r xmlns=\"" + kWordUri + "\"><ins author=\"x\"/><ins xmlns:p=\"" + kWordUri + "\" p:author=\"2\"/></r>",
       {"-", "2"}},
      {"rebinding inside the part, and back out of it",
       "<w:r xmlns:w=\"" + kWordUri + "\"><w:p xmlns:w=\"urn:x\"><w:ins w:author=\"no\"/></w:p><w:ins w:author=\"3\"/></w:r>",
       {"3"}},
      {"default namespace undone inside", "<r xmlns=\"" + kWordUri + "\"><q xmlns=\"\"><ins/></q><ins/></r>", {"-"}},
      {"declaration after the attribute it binds, on the same tag",
       "<r><v:ins v:author=\"4\" xmlns:v=\"" + kWordUri + "\"/></r>",
       {"4"}},
      {"strict namespace counts as transitional",
       "<s:r xmlns:s=\"" + kStrictW + "\"><s:ins s:author=\"5\"/></s:r>",
       {"5"}},
      {"undeclared w: keeps its usual meaning, another undeclared prefix none",
       "<r><w:ins w:author=\"6\"/><q:ins/></r>",
       {"6"}},
      {"deep nesting of declarations",
       "<r xmlns:a=\"" + kWordUri + "\"><b xmlns:a=\"urn:1\"><c xmlns:a=\"" + kWordUri + "\"><a:ins a:author=\"7\"/></c>" +
           "<a:ins/></b><a:ins a:author=\"8\"/></r>",
       {"7", "8"}},
  };
}

// Passed to the scan through its void* context.
struct ScanCollect {
  std::vector<std::string> authors;
};

// Records one entry per element resolving to w:ins, its w:author value or "-"; returns true for
// every tag.
bool OnStart(void* context, const XmlStartTag& tag) {
  auto* collect = static_cast<ScanCollect*>(context);
  if (XmlTagIs(tag, kIns)) {
    std::string value;
    collect->authors.push_back(FindXmlAttributeNamed(tag, kAuthor, &value) ? value : "-");
  }
  return true;
}
// Element ends need no work here.
void OnEnd(void*, int) {}

TEST(XmlNamespaces, ElementsAndAttributesAreFoundByNamespace) {
  for (const ScopeCase& c : ScopeCases()) {
    ScanCollect scanned;
    ASSERT_EQ(ScanXmlElements(c.text, {&scanned, &OnStart, &OnEnd}), XmlScanOutcome::kAccepted) << c.label;
    EXPECT_EQ(scanned.authors, c.authors) << c.label << " (reading scan)";

    std::vector<std::string> tokens;
    // Each attribute name is tested as a qualified name against the tag's scopes. When several
    // attributes match, the last one sets the value.
    ASSERT_TRUE(ForEachXmlStartTagScoped(
        c.text, XmlNamespace::kNone,
        [&](const XmlToken& tag, const std::vector<XmlAttribute>& attributes, const XmlNamespaceScopes& scopes) {
          if (!XmlTagNameIs(c.text, tag, scopes, kIns)) return;
          std::string value = "-";
          for (const XmlAttribute& a : attributes) {
            // XmlAttribute holds byte offsets into c.text, so the name and value are cut out of
            // it.
            const std::string name = c.text.substr(a.nameStart, a.nameEnd - a.nameStart);
            if (AttributeNameIs(scopes, name, kAuthor)) {
              value = c.text.substr(a.valueStart, a.valueEnd - a.valueStart);
            }
          }
          tokens.push_back(value);
        }))
        << c.label;
    EXPECT_EQ(tokens, c.authors) << c.label << " (editors' tokens)";

    // The scoped search from inside the root finds the first of them.
    XmlNamespaceScopes scopes;
    XmlElementSpan root;
    // The root "r" may resolve to no namespace (unprefixed, no default), to WordprocessingML or to
    // another namespace, so all three names are listed to find it in every case.
    ASSERT_EQ(
        FindXmlRootNamed(
            c.text, {{XmlNamespace::kOther, "r"}, {XmlNamespace::kNone, "r"}, {XmlNamespace::kWordprocessing, "r"}},
            &scopes, &root),
        XmlSearch::kFound)
        << c.label;
    XmlElementSpan found;
    // kFound is expected exactly when the case lists at least one w:ins.
    EXPECT_EQ(FindXmlElementNamed(c.text, {kIns}, root.contentStart, root.contentEnd, scopes, 1, &found),
              c.authors.empty() ? XmlSearch::kAbsent : XmlSearch::kFound)
        << c.label;
  }
}

TEST(XmlNamespaces, InsertionPrefixIsOneTheScopeBinds) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> declarations;  // on one element, in order
    bool allowDefault;
    bool found;
    std::string prefix;
  };
  // With x and w both bound, the conventional w wins. Where w is bound elsewhere, x (strict) still
  // names WordprocessingML. A default declaration is offered only with allowDefault. With no
  // declarations nothing is offered, although an undeclared w: resolves to WordprocessingML when
  // read.
  const Case cases[] = {
      {"the conventional prefix first", {{"xmlns:x", kWordUri}, {"xmlns:w", kWordUri}}, false, true, "w"},
      {"another prefix bound to it", {{"xmlns:w", "urn:other"}, {"xmlns:x", kStrictW}}, false, true, "x"},
      {"the default when allowed", {{"xmlns", kWordUri}}, true, true, ""},
      {"a default does not reach attributes", {{"xmlns", kWordUri}}, false, false, ""},
      {"an undeclared w: is never written", {}, false, false, ""},
  };
  for (const Case& c : cases) {
    XmlNamespaceScopes scopes;
    for (const auto& [name, value] : c.declarations) DeclareXmlNamespace(&scopes, name, value, 1);
    // Preset so that an output left untouched would show; the prefix is compared only when one is
    // found.
    std::string prefix = "?";
    EXPECT_EQ(FindPrefixFor(scopes, XmlNamespace::kWordprocessing, c.allowDefault, &prefix), c.found) << c.label;
    if (c.found) {
      EXPECT_EQ(prefix, c.prefix) << c.label;
    }
  }
  // A binding hidden by an inner one is not offered.
  XmlNamespaceScopes scopes;
  // x at depth 2 hides the depth-1 binding until depth 2 ends.
  DeclareXmlNamespace(&scopes, "xmlns:x", kWordUri, 1);
  DeclareXmlNamespace(&scopes, "xmlns:x", "urn:other", 2);
  std::string prefix;
  EXPECT_FALSE(FindPrefixFor(scopes, XmlNamespace::kWordprocessing, false, &prefix));
  EndXmlNamespaceScope(&scopes, 2);
  EXPECT_TRUE(FindPrefixFor(scopes, XmlNamespace::kWordprocessing, false, &prefix));
  EXPECT_EQ(prefix, "x");
}

// A prefix is resolved once and remembered until a binding is made or
// ended: each step below must see the binding in force at that moment.
TEST(XmlNamespaces, APrefixMeansWhatTheBindingsInForceSay) {
  XmlNamespaceScopes scopes;
  const struct {
    const char* step;
    const char* declare;  // "xmlns:..." at `depth`; null: end the scopes from `depth` on
    const char* uri;
    int depth;
    XmlNamespace w;     // what "w" then names
    XmlNamespace none;  // and the empty prefix
  } steps[] = {
      {"nothing declared: the usual meaning", nullptr, nullptr, 9, XmlNamespace::kWordprocessing, XmlNamespace::kNone},
      {"bound on the root", "xmlns:w", "urn:x", 1, XmlNamespace::kOther, XmlNamespace::kNone},
      {"bound again inside", "xmlns:w", kWordUri.c_str(), 2, XmlNamespace::kWordprocessing, XmlNamespace::kNone},
      {"a default declared deeper", "xmlns", kWordUri.c_str(), 3, XmlNamespace::kWordprocessing,
       XmlNamespace::kWordprocessing},
      {"the deeper element ends", nullptr, nullptr, 3, XmlNamespace::kWordprocessing, XmlNamespace::kNone},
      {"the inner element ends", nullptr, nullptr, 2, XmlNamespace::kOther, XmlNamespace::kNone},
      {"the root ends", nullptr, nullptr, 1, XmlNamespace::kWordprocessing, XmlNamespace::kNone},
  };
  for (const auto& s : steps) {
    if (s.declare) {
      DeclareXmlNamespace(&scopes, s.declare, s.uri, s.depth);
    } else {
      EndXmlNamespaceScope(&scopes, s.depth);
    }
    // "w" asked first and last: each step starts with what the step before
    // remembered of it, and the last answer may come from memory.
    EXPECT_EQ(ResolveXmlPrefix(scopes, "w"), s.w) << s.step;
    EXPECT_EQ(ResolveXmlPrefix(scopes, ""), s.none) << s.step;
    EXPECT_EQ(ResolveXmlPrefix(scopes, "w"), s.w) << s.step;
    EXPECT_EQ(ResolveXmlPrefix(scopes, "w"), s.w) << s.step;
  }
}

TEST(XmlNamespaces, XmlPrefixIsPredefined) {
  XmlNamespaceScopes scopes;
  // xml: needs no declaration. An unprefixed attribute is in no namespace even with no default
  // declared.
  EXPECT_EQ(AttributeNamespace(scopes, "xml:space"), XmlNamespace::kXml);
  EXPECT_EQ(AttributeNamespace(scopes, "space"), XmlNamespace::kNone);
  EXPECT_EQ(NamespaceOfUri(""), XmlNamespace::kNone);
  EXPECT_EQ(NamespaceOfUri("urn:x"), XmlNamespace::kOther);
}

}  // namespace
