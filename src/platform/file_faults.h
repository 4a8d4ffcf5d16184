// The steps at which writing a package can go wrong. The seam asks before
// each one whether it is to fail; only the test build ever says yes (and may
// end the process there, as a crash would), so the tests can prove that a
// failure at any step leaves the document as it was.
#pragma once

/// A step of the file seam, in the order a package rewrite takes them.
/// kLock to kTruncate belong to the edit lock and to the in-place copy of a
/// document with several hard links; kIdentify is taking a file's identity,
/// when the lock is taken and again just before the document is replaced
/// or overwritten. kReadAt is one positioned read of a document (its open
/// is kOpenForReading).
enum class FileStep {
  kOpenForReading,
  kCreate,
  kWrite,
  kSeek,
  kFlush,
  kClose,
  kReplace,
  kLock,
  kOpenForUpdate,
  kOverwrite,
  kTruncate,
  kIdentify,
  kReadAt
};

/// Asked by the seam before each step; true makes the step report failure
/// without doing its work. The shipped libraries always answer false.
bool FileStepFails(FileStep step);
