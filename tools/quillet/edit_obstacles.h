// What stops a change that the document's bytes do not show: the folder that
// must take the new copy, the file's own flags, and another editor's lock. A
// dry run asks these before it tries the change on a private copy (which
// has none of them), and a failed real change names them.
#pragma once

#include <string>

/// Why a change of the regular file at `path` cannot be made now, in a few
/// words ("the folder ... cannot be written ...", "the file is immutable
/// (chattr +i)", "another program is changing it ..."); "" when none of
/// these stands in the way.
std::string EditObstacle(const std::string& path);

/// Whether another editor holds the document's edit lock right now.
bool EditLockHeld(const std::string& path);
