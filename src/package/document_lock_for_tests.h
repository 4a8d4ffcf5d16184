// The edit lock's wait, shortened by the tests.
#pragma once

#include <cstdint>

/// Sets the wait for all editors of this process; the tests shorten it so a
/// refused edit does not take the full bound.
void SetDocumentLockWait(uint32_t milliseconds);
