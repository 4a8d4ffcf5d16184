// Routing a field change of the host to the editors.
#pragma once

#include "plugin/host_interface.h"

/// The body of ContentSetValueW.
int SetFieldValue(const HostChar* fileName, int fieldIndex, int unitIndex, int fieldType, void* fieldValue,
                  int flags);
