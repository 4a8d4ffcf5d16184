// The counts behind CurrentPositionedReadTally, kept by both platform
// variants of the positioned reads.
#pragma once

#include <cstdint>

/// One more open of a document for positioned reading.
void TallyPositionedOpen();

/// One more read call that returned `bytes` at `offset`.
void TallyPositionedRead(uint64_t offset, uint64_t bytes);
