// The content editors on any part text: accepting every tracked change and
// removing the comment marks. Each either refuses (or finds nothing to do)
// with the text as it was, or gives a text whose elements close as they
// open, with nothing left of what it removes.
//
// Input: a byte choosing the editor, then the part text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "editing/change_acceptance.h"
#include "editing/comment_removal.h"
#include "xml/xml_element_tree.h"
#include "xml/xml_scanner.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  __builtin_trap();
}

bool IsOneOf(std::string_view local, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    if (local == name) return true;
  }
  return false;
}

// What the editor leaves none of in a text it changed.
bool IsLeftOver(bool acceptance, const XmlElementNode& node) {
  if (node.space != XmlNamespace::kWordprocessing) return false;
  if (!acceptance) return IsOneOf(node.local, {"commentRangeStart", "commentRangeEnd", "commentReference"});
  return IsOneOf(node.local, {"ins", "del", "moveFrom", "moveTo", "rPrChange", "pPrChange", "sectPrChange",
                              "tblPrChange", "trPrChange", "tcPrChange", "tblGridChange", "numberingChange",
                              "moveFromRangeStart", "moveFromRangeEnd", "moveToRangeStart", "moveToRangeEnd",
                              "cellIns", "cellDel", "cellMerge"});
}

void Check(bool acceptance, const std::string& before) {
  std::string after = before;
  const ChangeResult result = acceptance ? AcceptTrackedChangesInPart(&after) : RemoveCommentMarksInPart(&after);
  if (result != ChangeResult::kStaged) {
    if (after != before) Fail("an editor that refused or found nothing changed the text");
    return;
  }
  if (after == before) Fail("an editor reports a change but the text is the same");
  if (!ForEachXmlStartTag(after, [](const XmlToken&, const std::vector<XmlAttribute>&) {})) {
    Fail("an edited text cannot be tokenised to its end");
  }
  XmlElementTree tree;
  if (!BuildXmlElementTree(after, &tree)) Fail("an edited text does not close its elements");
  for (const XmlElementNode& node : tree.nodes) {
    if (IsLeftOver(acceptance, node)) Fail("an edited text still holds what the editor removes");
  }
  // Once is enough: the edited text has nothing more to give.
  std::string again = after;
  const ChangeResult second = acceptance ? AcceptTrackedChangesInPart(&again) : RemoveCommentMarksInPart(&again);
  if (!acceptance && second != ChangeResult::kUnchanged) Fail("comment marks removed twice");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  Check((data[0] & 1) == 0, text);
  return 0;
}
