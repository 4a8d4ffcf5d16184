// Removing every comment of a document: the marks of its range and its
// reference in the text of every word part, and the comments part with its
// extension parts, their relationships and content types, so that the
// package stays whole.
#pragma once

#include <cstddef>
#include <string>

#include "editing/staged_package.h"

/// A part's text without comment range marks and comment references (a run
/// that held nothing else goes with its reference). kUnchanged when it has
/// none; kFailed (text as it was) when it cannot be read as a tree.
ChangeResult RemoveCommentMarksInPart(std::string* text);

/// Removes every comment of the document as staged so far: the marks in
/// every word part, the comments part and the comments extension parts
/// (commentsExtended, commentsIds, commentsExtensible) with their own
/// relationships parts, the main document's relationships to them and
/// their content-type overrides. `parts` are the package's part names as
/// staged so far (StagedPartNames). *removed gets the number of comments
/// the comment parts held (a part that does not parse goes uncounted).
/// kFailed, nothing staged, when the package, a relationships part, the
/// content types or a word part that stays cannot be read.
ChangeResult RemoveAllComments(StagedPackage* package, const PackagePartNames& parts, size_t* removed);
