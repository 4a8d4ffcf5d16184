// Personal data in the people list: the accounts the authors signed in
// with, and the names they go by there, which the scrub's renaming of the
// authors covers.
#include <string>

#include "analysis/personal_data_walk.h"

namespace personal_data {

bool WalkPeopleList(Walk* walk, const PartTag& at) {
  if (at.space != XmlNamespace::kWord2012) return false;
  if (at.local == "presenceInfo") {
    const XmlAttribute* provider = at.Attribute(XmlNamespace::kWord2012, "providerId");
    const XmlAttribute* user = at.Attribute(XmlNamespace::kWord2012, "userId");
    walk->Found(kPeopleIds, at.part, (provider ? at.Value(*provider) : "") + ": " + (user ? at.Value(*user) : ""));
    if (walk->rules.remove) {
      at.RemoveElement();
      walk->Removed(kPeopleIds);
    }
    return true;
  }
  // A person's other attributes are read as any element's are.
  if (at.local == "person") {
    if (const XmlAttribute* author = at.Attribute(XmlNamespace::kWord2012, "author")) {
      walk->Found(kPeopleIds, at.part, "person: " + at.Value(*author));
      walk->authorNames.insert(at.Value(*author));
    }
  }
  return false;
}

}  // namespace personal_data
