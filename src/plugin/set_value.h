// The set-value exports: the host's raw value decoded into a plain request
// (text, file time, number, choice index, rename pairs), routed by the field
// table to the editors, and the cache emptied after a change.
#pragma once

#include "plugin/host_interface.h"

/// The body of ContentSetValueW.
int SetFieldValue(const HostChar* fileName, int fieldIndex, int unitIndex, int fieldType, void* fieldValue, int flags);
