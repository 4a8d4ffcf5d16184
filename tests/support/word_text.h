// What a reader sees of a word part after an edit, read with tinyxml2 (not
// with the editors' own tokens): its visible text and the elements left.
#pragma once

#include <cstddef>
#include <string>

/// The text of the `t` elements of the WordprocessingML namespace, each
/// paragraph's own (those of a paragraph nested in a text box count for
/// that one), paragraphs in document order separated by "\n". Elements are
/// matched by namespace, whatever the prefix. "<unparsable>" when tinyxml2
/// refuses the text.
std::string VisibleWordText(const std::string& xml);

/// True when tinyxml2 parses the text.
bool ParsesAsXml(const std::string& xml);

/// The number of WordprocessingML elements left that record a tracked
/// change (every name the revision vocabulary counts as one, and the
/// destination and range marks of moves, and the cell changes) or a comment
/// (its range marks and its reference); -1 when the text does not parse.
int CountChangeAndCommentElements(const std::string& xml);
