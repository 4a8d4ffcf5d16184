// The file steps as each platform takes them, with no fault asked about:
// file_steps.cc puts the one question before each and is what the rest of
// the code calls (through platform.h). Only src/platform/ includes this.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace native {

FILE* OpenFileForReading(const std::string& path);
PositionedFile* OpenFileForPositionedReading(const std::string& path, PositionedFileStamp* stamp);
/// `file` is never null here.
bool ReadFileAt(PositionedFile* file, uint64_t offset, void* data, size_t size);
CreateResult CreateFileExclusively(const std::string& path, uint32_t permissions, FILE** file);
bool WriteFileBytes(FILE* file, const void* data, size_t size);
bool SeekFile(FILE* file, int64_t offset, int whence);
bool FlushFileToDisk(FILE* file);
/// `file` is never null here.
bool CloseFile(FILE* file);
bool ReplaceFileWith(const std::string& from, const std::string& to);
/// `identity` has been reset already.
bool GetFileIdentity(const std::string& path, FileIdentityRecord* identity);
FILE* OpenFileForUpdating(const std::string& path);
bool OverwriteFileBytes(FILE* file, const void* data, size_t size);
bool TruncateFile(FILE* file, uint64_t size);
/// `*lock` has been reset already.
LockAttempt TryLockFile(const std::string& path, FileLock** lock);

}  // namespace native
