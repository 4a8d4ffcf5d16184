// What the tests learn of the templates' builds.
#pragma once

#include <cstddef>

/// Bytes written by the last build of each template.
size_t RenameAuthorTemplateSize();
size_t ProtectionTemplateSize();
