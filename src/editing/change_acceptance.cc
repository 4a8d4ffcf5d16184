#include "editing/change_acceptance.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "xml/xml_element_tree.h"

namespace {

bool IsW(const XmlElementTree& tree, int index, std::string_view local) {
  return index >= 0 && XmlNodeIs(tree.nodes[static_cast<size_t>(index)], kW, local);
}

int ParentOf(const XmlElementTree& tree, int index) {
  return index < 0 ? -1 : tree.nodes[static_cast<size_t>(index)].parent;
}

bool IsOneOf(std::string_view local, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    if (local == name) return true;
  }
  return false;
}

// The records of a property change: the old properties go, the new ones
// already stand in front of them.
bool IsPropertyChange(std::string_view local) {
  return IsOneOf(local, {"rPrChange", "pPrChange", "sectPrChange", "tblPrChange", "trPrChange", "tcPrChange",
                         "tblGridChange", "numberingChange", "tblPrExChange"});
}

// Markers of where moved text came from and went to, and of inserted or
// moved-in custom XML tags: they only record the change.
bool IsAcceptedMarker(std::string_view local) {
  return IsOneOf(
      local, {"moveFromRangeStart", "moveFromRangeEnd", "moveToRangeStart", "moveToRangeEnd", "customXmlInsRangeStart",
              "customXmlInsRangeEnd", "customXmlMoveToRangeStart", "customXmlMoveToRangeEnd"});
}

// The elements that may stand between paragraphs as well as inside one: a
// paragraph joined with the next takes them along, in their order.
bool IsRangeMarkup(std::string_view local) {
  return IsOneOf(local, {"bookmarkStart", "bookmarkEnd", "commentRangeStart", "commentRangeEnd", "permStart", "permEnd",
                         "proofErr", "moveFromRangeStart", "moveFromRangeEnd", "moveToRangeStart", "moveToRangeEnd",
                         "customXmlInsRangeStart", "customXmlInsRangeEnd", "customXmlMoveToRangeStart",
                         "customXmlMoveToRangeEnd"});
}

bool IsBlank(const std::string& text, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    const char c = text[i];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

struct Acceptance {
  const std::string& text;
  const XmlElementTree& tree;
  XmlTreeEdits edits;
  std::vector<int> joined;  // paragraphs whose mark was deleted, in order
  size_t accepted = 0;

  XmlElementEdit& Edit(int index) { return edits.edits[static_cast<size_t>(index)]; }

  // Decides one element of the WordprocessingML namespace; false refuses.
  bool Decide(int index) {
    const XmlElementNode& node = tree.nodes[static_cast<size_t>(index)];
    if (node.space != kW) return true;
    const std::string_view local = node.local;
    const int parent = node.parent;
    const bool inProperties = parent >= 0 && tree.nodes[static_cast<size_t>(parent)].space == kW &&
                              tree.nodes[static_cast<size_t>(parent)].local.size() > 2 &&
                              tree.nodes[static_cast<size_t>(parent)].local.substr(
                                  tree.nodes[static_cast<size_t>(parent)].local.size() - 2) == "Pr";
    if (local == "ins" || local == "moveTo") {
      // Inside properties it marks an inserted paragraph mark or row, which
      // simply stays; elsewhere it wraps content that stays.
      Edit(index) = inProperties ? XmlElementEdit::kDrop : XmlElementEdit::kUnwrap;
      ++accepted;
      // Its content would lose the prefixes it binds.
      return inProperties || !node.declaresNamespaces;
    }
    if (local == "del" || local == "moveFrom") {
      ++accepted;
      Edit(index) = XmlElementEdit::kDrop;
      if (!inProperties) return true;
      const int grandparent = ParentOf(tree, parent);
      if (IsW(tree, parent, "trPr") && IsW(tree, grandparent, "tr") && IsW(tree, ParentOf(tree, grandparent), "tbl")) {
        Edit(grandparent) = XmlElementEdit::kDrop;
        return true;
      }
      if (IsW(tree, parent, "rPr") && IsW(tree, grandparent, "pPr") && IsW(tree, ParentOf(tree, grandparent), "p")) {
        joined.push_back(ParentOf(tree, grandparent));
        return true;
      }
      return false;
    }
    if (local == "cellIns" || IsPropertyChange(local) || IsAcceptedMarker(local)) {
      if (local == "cellIns" || IsPropertyChange(local)) ++accepted;
      Edit(index) = XmlElementEdit::kDrop;
      return true;
    }
    // A deleted cell or a merge changes the grid in ways the markup leaves
    // to the word processor; a deleted custom XML tag leaves its content
    // under a parent that may not take it.
    return !IsOneOf(local, {"cellDel", "cellMerge", "customXmlDelRangeStart", "customXmlDelRangeEnd",
                            "customXmlMoveFromRangeStart", "customXmlMoveFromRangeEnd"});
  }

  // Whether an element or one of its ancestors is left out.
  std::vector<bool> DroppedWithAncestor() {
    std::vector<bool> dropped(tree.nodes.size(), false);
    for (size_t i = 0; i < tree.nodes.size(); ++i) {
      const int parent = tree.nodes[i].parent;
      dropped[i] = edits.edits[i] == XmlElementEdit::kDrop || (parent >= 0 && dropped[static_cast<size_t>(parent)]);
    }
    return dropped;
  }

  // A paragraph whose mark was deleted runs on into the next paragraph, as
  // Word joins them; that paragraph's mark, and so its properties, stay.
  bool Join(int paragraph) {
    const XmlElementNode& node = tree.nodes[static_cast<size_t>(paragraph)];
    const int parent = node.parent;
    // The content moves out of this start tag into the next one: the
    // prefixes either binds would change their meaning for it.
    if (parent < 0 || node.declaresNamespaces) return false;
    const std::vector<int>& siblings = tree.nodes[static_cast<size_t>(parent)].children;
    size_t position = 0;
    while (position < siblings.size() && siblings[position] != paragraph) ++position;
    int first = node.children.empty() ? -1 : node.children.front();
    // The mark of a section's last paragraph carries the section.
    if (IsW(tree, first, "pPr")) {
      for (int child : tree.nodes[static_cast<size_t>(first)].children) {
        if (IsW(tree, child, "sectPr")) return false;
      }
      Edit(first) = XmlElementEdit::kDrop;
    }
    std::string carried;
    if (!WriteEditedXmlContent(text, tree, edits, paragraph, &carried)) return false;
    Edit(paragraph) = XmlElementEdit::kDrop;
    size_t at = node.end;
    for (size_t k = position + 1; k < siblings.size(); ++k) {
      const int sibling = siblings[k];
      const XmlElementNode& next = tree.nodes[static_cast<size_t>(sibling)];
      if (!IsBlank(text, at, next.start)) return false;
      at = next.end;
      if (IsW(tree, sibling, "p")) {
        if (next.declaresNamespaces) return false;
        const int nextFirst = next.children.empty() ? -1 : next.children.front();
        auto& insertion = edits.insertions[sibling];
        insertion.first = IsW(tree, nextFirst, "pPr") ? 1 : 0;
        insertion.second = carried + insertion.second;
        return true;
      }
      if (next.space != kW || !IsRangeMarkup(next.local)) return false;
      if (!WriteEditedXmlElement(text, tree, edits, sibling, &carried)) return false;
      Edit(sibling) = XmlElementEdit::kDrop;
    }
    return false;
  }
};

}  // namespace

ChangeResult AcceptTrackedChangesInPart(std::string* text, size_t* accepted) {
  if (accepted) *accepted = 0;
  XmlElementTree tree;
  if (!BuildXmlElementTree(*text, &tree)) return ChangeResult::kFailed;
  Acceptance acceptance{*text, tree, {}, {}, 0};
  acceptance.edits.edits.assign(tree.nodes.size(), XmlElementEdit::kKeep);
  std::vector<int> refusals;
  for (size_t i = 0; i < tree.nodes.size(); ++i) {
    if (!acceptance.Decide(static_cast<int>(i))) refusals.push_back(static_cast<int>(i));
  }
  // A table whose every row was deleted goes too.
  for (size_t i = 0; i < tree.nodes.size(); ++i) {
    if (!XmlNodeIs(tree.nodes[i], kW, "tbl")) continue;
    bool rows = false;
    bool keptRow = false;
    for (int child : tree.nodes[i].children) {
      if (!IsW(tree, child, "tr")) continue;
      rows = true;
      keptRow = keptRow || acceptance.Edit(child) != XmlElementEdit::kDrop;
    }
    if (rows && !keptRow) acceptance.Edit(static_cast<int>(i)) = XmlElementEdit::kDrop;
  }
  // Refused only where it counts: what goes anyway leaves nothing to decide.
  const std::vector<bool> dropped = acceptance.DroppedWithAncestor();
  for (int refusal : refusals) {
    const int parent = tree.nodes[static_cast<size_t>(refusal)].parent;
    if (parent < 0 || !dropped[static_cast<size_t>(parent)]) return ChangeResult::kFailed;
  }
  // Paragraphs inside a joined one (in a text box) are joined before it is
  // carried on; a run of joined siblings in document order, each taking
  // the ones before it along.
  std::vector<std::pair<int, int>> joins;  // (-depth, paragraph)
  for (int paragraph : acceptance.joined) {
    if (dropped[static_cast<size_t>(paragraph)]) continue;
    int depth = 0;
    for (int at = paragraph; at >= 0; at = tree.nodes[static_cast<size_t>(at)].parent) ++depth;
    joins.emplace_back(-depth, paragraph);
  }
  std::stable_sort(joins.begin(), joins.end());
  for (const auto& join : joins) {
    if (!acceptance.Join(join.second)) return ChangeResult::kFailed;
  }
  std::string written;
  if (!WriteEditedXmlTree(*text, tree, acceptance.edits, &written)) return ChangeResult::kFailed;
  if (accepted) *accepted = acceptance.accepted;
  if (written == *text) return ChangeResult::kUnchanged;
  text->swap(written);
  return ChangeResult::kStaged;
}

ChangeResult AcceptAllTrackedChanges(StagedPackage* package, size_t* accepted) {
  if (accepted) *accepted = 0;
  PartEdits edits;
  size_t total = 0;
  // One part that cannot be accepted with certainty keeps every part as it
  // was: half-accepted changes would show a text no one wrote.
  const bool done = TransformStagedWordParts(
      *package, nullptr,
      [&](std::string* text) {
        size_t count = 0;
        const ChangeResult result = AcceptTrackedChangesInPart(text, &count);
        total += count;
        return result;
      },
      &edits);
  if (!done) return ChangeResult::kFailed;
  if (accepted) *accepted = total;
  if (edits.empty()) return ChangeResult::kUnchanged;
  for (auto& [name, text] : edits) StagePart(package, name, std::move(text));
  return ChangeResult::kStaged;
}
