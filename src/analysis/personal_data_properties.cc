// Personal data in the document's properties: the people named in the core
// and extended properties, the free-form ones (removed only when asked),
// the dates and the editing time, the links and the template path the
// extended properties keep, and the custom properties (a part removed whole).
#include <string>
#include <string_view>

#include "analysis/personal_data_text.h"
#include "analysis/personal_data_walk.h"

namespace personal_data {

namespace {

using NS = XmlNamespace;

// The name a person knows a free-form property by.
std::string FreeFormFieldName(std::string_view local) {
  // Two of the six free-form names read differently from their elements ("description" becomes
  // "Comments", "contentStatus" becomes "Status"). The others only gain a capital, so "keywords"
  // becomes "Keywords".
  if (local == "description") return "Comments";
  if (local == "contentStatus") return "Status";
  std::string name(local);
  // Only the lowercase ASCII local names matched in WalkProperty reach here, so shifting the first
  // byte from 'a'..'z' to 'A'..'Z' is enough.
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

// Reached for every element in the extended-properties namespace. Only these four names are acted
// on; any other element there is neither listed nor changed.
void WalkExtendedProperty(Walk* walk, const PartTag& at) {
  const PersonalDataRules& rules = walk->rules;
  if (at.local == "TotalTime") {
    const std::string value = at.Text();
    // Zero minutes is treated as nothing to report, so a part already set to "0" by an earlier
    // removal lists nothing on a second walk.
    if (!value.empty() && value != "0") {
      walk->Found(kDates, at.part, "editing time: " + value + " min");
      // The editing time is kept as an element set to "0" rather than removed, and only when dates
      // were asked for as well.
      if (rules.remove && rules.dates) {
        at.SetText("0");
        walk->Removed(kDates);
      }
    }
  } else if (at.local == "HyperlinkBase") {
    const std::string value = at.Text();
    if (!value.empty()) {
      walk->Found(kLinks, at.part, "hyperlink base: " + value);
      if (rules.remove) {
        at.SetText("");
        walk->Removed(kLinks);
      }
    }
  } else if (at.local == "HLinks") {
    XmlElementSpan span;
    // The element is listed and removed only when its span can be found; its whole text content is
    // the value shown.
    if (at.Span(&span)) {
      walk->Found(kLinks, at.part, "HLinks: " + TextContent(at.text, span.contentStart, span.contentEnd));
      if (rules.remove) {
        at.RemoveElement();
        walk->Removed(kLinks);
      }
    }
  } else if (at.local == "Template") {
    const std::string value = at.Text();
    // A bare file name reveals no folder and is left alone. "C:\Users\ann\Normal.dotm" is listed
    // and, on removal, cut to "Normal.dotm".
    if (HasFolder(value)) {
      walk->Found(kPaths, at.part, "template: " + value);
      if (rules.remove) {
        at.SetText(FileNameOf(value));
        walk->Removed(kPaths);
      }
    }
  }
}

}  // namespace

// True when one of the property rules claimed the element, false otherwise. Every
// extended-properties element counts as claimed, even those WalkExtendedProperty ignores.
bool WalkProperty(Walk* walk, const PartTag& at) {
  const PersonalDataRules& rules = walk->rules;
  const XmlNamespace space = at.space;
  const std::string_view local = at.local;
  // People are emptied, not removed, so the element stays with no text. Empty values are neither
  // listed nor counted.
  if ((space == NS::kDublinCore && local == "creator") || (space == NS::kCoreProperties && local == "lastModifiedBy") ||
      (space == NS::kExtendedProperties && (local == "Manager" || local == "Company"))) {
    const std::string value = at.Text();
    if (!value.empty()) {
      walk->Found(kPeople, at.part, std::string(local) + ": " + value);
      if (rules.remove) {
        at.SetText("");
        walk->Removed(kPeople);
      }
    }
    return true;
  }
  // These go only when both remove and properties are set. Otherwise a non-empty one is remembered
  // by its display name in keptFreeForm, during listing too.
  if ((space == NS::kDublinCore && (local == "title" || local == "subject" || local == "description")) ||
      (space == NS::kCoreProperties && (local == "keywords" || local == "category" || local == "contentStatus"))) {
    const std::string value = at.Text();
    if (!value.empty()) {
      walk->Found(kFreeForm, at.part, std::string(local) + ": " + value);
      if (rules.remove && rules.properties) {
        at.SetText("");
        walk->Removed(kFreeForm);
      } else {
        walk->keptFreeForm.insert(FreeFormFieldName(local));
      }
    }
    return true;
  }
  // Dates are listed even when empty, and removal drops the whole element, but only with
  // rules.dates.
  if ((space == NS::kDublinCoreTerms && (local == "created" || local == "modified")) ||
      (space == NS::kCoreProperties && local == "lastPrinted")) {
    walk->Found(kDates, at.part, std::string(local) + ": " + at.Text());
    if (rules.remove && rules.dates) {
      at.RemoveElement();
      walk->Removed(kDates);
    }
    return true;
  }
  if (space == NS::kExtendedProperties) {
    WalkExtendedProperty(walk, at);
    return true;
  }
  // Listed only: the custom properties part is among those FindPartsRemovedWhole takes out whole.
  // A property with no name attribute is shown as "?".
  if (space == NS::kCustomProperties && local == "property") {
    const XmlAttribute* propertyName = at.Unqualified("name");
    XmlElementSpan span;
    const std::string value = at.Span(&span) ? TextContent(at.text, span.contentStart, span.contentEnd) : "";
    walk->Found(kCustom, at.part, (propertyName ? at.Value(*propertyName) : "?") + ": " + value);
    return true;
  }
  return false;
}

}  // namespace personal_data
