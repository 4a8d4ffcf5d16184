/*
 * Windows positioned reads: each ReadFile call carries its offset in an OVERLAPPED structure, so
 * no file position is moved. The stamp is taken from the same handle the reads then use, and each
 * open and each read call is counted in the tally.
 */
#include <windows.h>

#include <cstdint>

#include "platform/native_file_steps.h"
#include "platform/platform.h"
#include "platform/positioned_read_tally.h"
#include "platform/wide_path-win32.h"

struct PositionedFile {
  HANDLE handle = INVALID_HANDLE_VALUE;
};

PositionedFile* native::OpenFileForPositionedReading(const std::string& path, PositionedFileStamp* stamp) {
  std::wstring wide;
  if (path.empty() || !ToWide(path, &wide)) return nullptr;
  // Shared as OpenFileForReading shares it; random access, since the reads
  // jump to the directory at the end and back to the parts.
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION info;
  // Anything but a disk file, such as a pipe or a character device, is closed and refused here.
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)) {
    CloseHandle(handle);
    return nullptr;
  }
  TallyPositionedOpen();
  if (stamp) {
    stamp->size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // The write time counts 100 ns ticks: 123,456,789 ticks give 12 seconds and a remainder of
    // 3,456,789 ticks, which times 100 is 345,678,900 ns.
    stamp->modifiedSeconds = static_cast<int64_t>(
        ((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime) /
        10000000ull);
    stamp->modifiedNanoseconds = static_cast<uint32_t>(
        ((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime) %
        10000000ull * 100);
  }
  return new PositionedFile{handle};
}

bool native::ReadFileAt(PositionedFile* file, uint64_t offset, void* data, size_t size) {
  auto* at = static_cast<char*>(data);
  size_t got = 0;
  while (got < size) {
    const uint64_t position = offset + got;
    OVERLAPPED overlapped = {};
    overlapped.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
    overlapped.OffsetHigh = static_cast<DWORD>(position >> 32);
    const size_t left = size - got;
    // ReadFile takes a 32-bit count, so each call asks for at most 1 GiB; a 3 GiB range takes at
    // least three calls.
    const DWORD want = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD n = 0;
    // Zero bytes read means the end of the file came first, so the whole range is not there.
    if (!ReadFile(file->handle, at + got, want, &n, &overlapped) || n == 0) return false;
    TallyPositionedRead(position, n);
    got += n;
  }
  return true;
}

void ClosePositionedFile(PositionedFile* file) {
  if (!file) return;
  CloseHandle(file->handle);
  delete file;
}
