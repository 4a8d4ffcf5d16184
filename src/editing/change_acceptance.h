// Accepting every tracked change of a document, as Word's "Accept all"
// does: what was inserted or moved in stays, what was deleted or moved away
// goes, and the record of property changes is dropped, in every word part.
#pragma once

#include <cstddef>
#include <string>

#include "editing/staged_package.h"

/// A part's text with every tracked change accepted. kUnchanged (text as it
/// was) when it holds none; kFailed (text as it was) when it cannot be read
/// as a tree or holds a change whose acceptance is not certain: a deleted
/// table cell, merged cells, a deleted custom XML element, a deleted
/// paragraph mark with no paragraph after it or one that ends a section.
/// *accepted (when given) gets the number of changes accepted.
ChangeResult AcceptTrackedChangesInPart(std::string* text, size_t* accepted = nullptr);

/// Accepts the changes of every word part as staged so far and stages the
/// parts that change. kFailed, with nothing staged, when the package cannot
/// be opened or one part is refused; *accepted gets the number of changes.
ChangeResult AcceptAllTrackedChanges(StagedPackage* package, size_t* accepted);
