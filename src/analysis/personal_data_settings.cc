// Personal data in the settings: the mail merge's data source and query,
// and the document variables, which macros and add-ins fill with whatever
// they keep about the people who used them.
#include <string>

#include "analysis/personal_data_text.h"
#include "analysis/personal_data_walk.h"

namespace personal_data {

bool WalkSetting(Walk* walk, const PartTag& at) {
  if (at.space != XmlNamespace::kWordprocessing) return false;
  const bool remove = walk->rules.remove;
  if (at.local == "mailMerge") {
    XmlElementSpan span;
    if (at.Span(&span)) {
      walk->Found(kPaths, at.part, "mail merge: " + AttributeValues(at.text, span.start, span.end));
      if (remove) {
        at.RemoveElement();
        walk->Removed(kPaths);
      }
    }
    return true;
  }
  if (at.local == "docVars") {
    if (remove) at.RemoveElement();
    return true;
  }
  if (at.local == "docVar") {
    const XmlAttribute* varName = at.Attribute(XmlNamespace::kWordprocessing, "name");
    const XmlAttribute* varValue = at.Attribute(XmlNamespace::kWordprocessing, "val");
    walk->Found(kVariables, at.part,
                (varName ? at.Value(*varName) : "") + ": " + (varValue ? at.Value(*varValue) : ""));
    walk->Removed(kVariables);
    return true;
  }
  return false;
}

}  // namespace personal_data
