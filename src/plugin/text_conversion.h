// The host's strings as the plug-in reads them. UTF-8 <-> UTF-16 itself is
// the codec's (text/text_codec.h), which this header brings along.
#pragma once

#include <string>

#include "contract/host_interface.h"
#include "text/text_codec.h"

/// Length of a NUL-terminated UTF-16 string.
size_t WideLength(const HostChar* text);

/// The host's UTF-16 file name as the package path (UTF-8). Fails for a null
/// name or one holding a lone surrogate, which names no file on any system.
bool ToPackagePath(const HostChar* name, std::string* path);
