// The host's rename request for the tracked-change authors, as the edit
// dialog writes it and the set-value export receives it.
#pragma once

#include <string>

#include "editing/author_renaming.h"

/// Parses the simple ("old|new") or structured ("PAIR\t..", "ALL\t..") request.
void ParseRenameRequest(const std::u16string& request, AuthorRenaming* renaming);
