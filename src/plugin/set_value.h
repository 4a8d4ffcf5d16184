// The set-value exports: the host's raw value decoded into a plain request
// (text, file time, number, choice index, rename pairs), routed by the field
// table to the editors, which stage their new part texts; one rewrite then
// writes them all, and the cache is emptied after a change.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "contract/field_change_record.h"
#include "contract/host_interface.h"

/// The body of ContentSetValueW.
int SetFieldValue(const HostChar* fileName, int fieldIndex, int unitIndex, int fieldType, void* fieldValue, int flags);

/// Changes the document at `path` (UTF-8) by every change in order, each
/// seeing the texts the earlier ones staged, with one rewrite under one
/// edit lock: all of them or none. Sets every change's result and written
/// flag and returns ft_setsuccess, or the first change's code that is not.
/// The single change of ContentSetValueW takes this path too.
int ApplyFieldChanges(std::string path, QuilletFieldChange* changes, size_t count);

struct StagedPackage;

/// ApplyFieldChanges with one more step under the same edit lock: once
/// every change was accepted, `more` stages its own texts on the package
/// (false: it failed, and nothing is written). The rewrite then writes both;
/// ft_fileerror when `more` failed or the rewrite did.
int ApplyFieldChangesAnd(std::string path, QuilletFieldChange* changes, size_t count,
                         const std::function<bool(StagedPackage* package)>& more);
