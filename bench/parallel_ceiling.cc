/*
 * Measures how well two threads scale on this machine for two workloads: plain arithmetic, and
 * raw-inflating about a megabyte of run markup with CRC checks. Each ceiling runs its work once
 * alone and then twice at the same time on two threads, and reports the ratio, so 2 means full
 * scaling and 1 means none.
 */
#include "parallel_ceiling.h"

#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

template <typename Run>
double Seconds(Run&& run) {
  // steady_clock, so wall-clock adjustments do not affect the interval.
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Alone, then once more on a second thread beside the first.
template <typename Work>
double SpeedUpOfTwo(Work&& work) {
  const double one = Seconds(work);
  const double two = Seconds([&] {
    // The thread gets its own copy of the callable while this thread runs the original, so both
    // copies start at about the same time.
    std::thread other(work);
    work();
    other.join();
  });
  // Twice the single time over the paired time: 1.0 s alone and 1.0 s paired give 2.0, 2.0 s
  // paired gives 1.0; a zero paired time gives 0.
  return two > 0 ? 2 * one / two : 0;
}

// About a megabyte of runs as a word part holds them, deflated raw as a
// package stores its parts.
std::string DeflatedText(std::string* text) {
  // Appends whole runs until the text reaches 1 MiB, so it ends slightly over.
  for (uint32_t i = 0; text->size() < 1024 * 1024; ++i) {
    *text += "<w:r w:rsidR=\"00" + std::to_string(i * 2654435761u % 999983) +
             "\"><w:rPr><w:b/><w:sz w:val=\"24\"/></w:rPr><w:t>words " + std::to_string(i) + " of text</w:t></w:r>";
  }
  z_stream stream{};
  // compressBound plus slack lets a single deflate call with Z_FINISH complete the stream.
  std::string packed(compressBound(static_cast<uLong>(text->size())) + 64, '\0');
  // Negative window bits give raw deflate with no zlib header or checksum, the form ZIP entries
  // use; the empty result on failure makes InflatingCeiling return 0.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  stream.next_in = reinterpret_cast<Bytef*>(&(*text)[0]);
  stream.avail_in = static_cast<uInt>(text->size());
  stream.next_out = reinterpret_cast<Bytef*>(&packed[0]);
  stream.avail_out = static_cast<uInt>(packed.size());
  const int result = deflate(&stream, Z_FINISH);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return result == Z_STREAM_END ? packed : std::string();
}

}  // namespace

double ComputingCeiling() {
  return SpeedUpOfTwo([] {
    // volatile forces every addition to be performed, so the 150 million iterations are not folded
    // away.
    volatile uint64_t sum = 0;
    for (uint64_t i = 0; i < 150000000ull; ++i) sum = sum + i;
  });
}

double InflatingCeiling() {
  std::string text;
  const std::string packed = DeflatedText(&text);
  if (packed.empty()) return 0;
  // CRC of the original text, compared with the CRC accumulated over the inflated pieces.
  const uLong expected = crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
  return SpeedUpOfTwo([&packed, expected] {
    // Inflated in pieces into one buffer, each piece's CRC taken, as the
    // word-part walk reads a part.
    std::vector<unsigned char> piece(256 * 1024);
    // 150 rounds of about 1 MiB each per thread; a failed init, a stream error or a CRC mismatch
    // ends that thread's work early.
    for (int round = 0; round < 150; ++round) {
      z_stream stream{};
      if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return;
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
      stream.avail_in = static_cast<uInt>(packed.size());
      uLong crc = 0;
      int result = Z_OK;
      while (result == Z_OK) {
        stream.next_out = piece.data();
        stream.avail_out = static_cast<uInt>(piece.size());
        result = inflate(&stream, Z_NO_FLUSH);
        // Covers only the bytes this call produced: the piece size minus what is still free.
        crc = crc32(crc, piece.data(), static_cast<uInt>(piece.size() - stream.avail_out));
      }
      inflateEnd(&stream);
      if (result != Z_STREAM_END || crc != expected) return;
    }
  });
}
