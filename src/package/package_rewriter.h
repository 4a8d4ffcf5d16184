// The only code that changes a .docx on disk: a complete new package is
// written beside the old one (under a name of temporary_package_name.h),
// checked, given all the original carries beside its bytes (owner, group,
// mode, extended attributes and ACL, inode flags), flushed and moved into
// its place. Where the new file cannot carry all of that (another user's
// document, an attribute or flag this editor may not set), and for a
// document with several hard links, the checked bytes are instead copied
// into the document's own file, which keeps everything and every name. The
// caller holds the document's edit lock (document_lock.h) and passes the
// resolved path.
//
// Nothing is put in place over a save by another program: just before the
// replace, and before the in-place copy, the path must still name the file
// the edit lock recorded, unchanged (device, inode, size, modification
// time), or nothing is written. The identity comes from the lock because it
// is taken before the editors read anything; a caller without the lock (a
// test, a direct call) gets the identity the path has when the rewriter
// opens the package, which covers the rewriter's own reading only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "package/temporary_package_name.h"

/// Entry name (as stored) to its complete new content, in byte order of name.
using PartEdits = std::map<std::string, std::string>;

/// Stored entry names to leave out of the new package.
using PartRemovals = std::set<std::string>;

/// Replaces the package by a copy with the edited entries, without the
/// entries named in `removals` (as stored); untouched entries are copied as
/// stored, and the check wants each removed one gone. True only when the
/// file was replaced; on false the file is byte-identical and no temporary
/// file remains (also when another program changed or replaced the document
/// meanwhile); the one exception is an in-place copy that failed twice in
/// the middle, which leaves the complete new package beside the document
/// under its temporary name.
bool RewritePackage(const std::string& packagePath, const PartEdits& edits, const PartRemovals& removals);

/// A package held in memory (an embedded document) written anew into `out`,
/// with the same rules as RewritePackage: untouched entries copied as
/// stored, edited ones deflated, removed ones left out. False, `out`
/// untouched, when `bytes` is no readable package or the writing fails.
bool RewritePackageBytes(const std::string& bytes, const PartEdits& edits, const PartRemovals& removals,
                         std::string* out);

/// Creates the temporary file exclusively under the first free name of
/// TemporaryPackagePath; an existing file is never opened. False when none
/// could be created (nothing is created then).
bool CreateTemporaryPackage(const std::string& packagePath, uint32_t permissions, uint32_t processId, uint32_t tick,
                            std::string* tempPath, FILE** file);
