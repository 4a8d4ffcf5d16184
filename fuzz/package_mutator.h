// Mutations that keep a package a package. A ZIP entry carries the CRC of its
// bytes, so a byte flipped inside a compressed part makes the whole part
// unreadable and the XML readers behind it are never reached; here a part is
// inflated, mutated as text and written back with a right CRC.
#pragma once

#include <cstddef>
#include <cstdint>

/// The custom mutator of the package targets: the first `prefix` bytes are
/// the target's own parameters and the rest a package. Mostly one entry of
/// the package is mutated (or its name, or an entry is dropped or doubled);
/// sometimes, or when the bytes are no readable package, the bytes as a whole.
size_t MutatePackage(uint8_t* data, size_t size, size_t maxSize, unsigned int randomSeed, size_t prefix);
