// Buffers handed from one document read to the next. Fresh memory costs
// more than the reading it serves (every page faults in, and two threads
// faulting pages in wait for each other in the kernel), so the large
// buffers of a read are kept for the next read instead of being freed.
#pragma once

#include <cstddef>
#include <vector>

/// A buffer of at least `size` bytes (its contents undefined), reused when
/// one is spare.
std::vector<char> TakeSpareBuffer(size_t size);

/// Gives a buffer back for the next reader; a few are kept, no larger than
/// a few MiB together, the rest freed.
void ReturnSpareBuffer(std::vector<char> buffer);
