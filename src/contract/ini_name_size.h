// How long a configuration file name a host can hand over: the size of the
// name field of its default-parameter record, which also bounds the folders
// searched for the host's own configuration.
#pragma once

#include <cstddef>

#if defined(_WIN32)
/// Windows hosts pass a MAX_PATH name field.
constexpr size_t kHostIniNameSize = 260;
#else
/// Linux hosts of the same interface use a PATH_MAX name field.
constexpr size_t kHostIniNameSize = 4096;
#endif
