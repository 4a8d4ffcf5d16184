/*
 * Fills a FileStamp from the open handle's file information. The volume serial number stands for
 * the device and the 64-bit file index for the inode. The last-write FILETIME is kept in its 100
 * ns units as the modification time.
 */
#include <windows.h>

#include <filesystem>

#include "quillet/file_stamp.h"

bool ReadFileStamp(const std::string& path, FileStamp* stamp) {
  if (path.empty()) return false;
  // Backup semantics let a folder be opened too; sharing everything keeps
  // the look from standing in anyone's way.
  HANDLE handle = CreateFileW(std::filesystem::u8path(path).wstring().c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(handle, &info) != 0;
  // The handle is closed before the result is checked, so it is released on both paths.
  CloseHandle(handle);
  if (!ok) return false;
  stamp->device = info.dwVolumeSerialNumber;
  stamp->inode = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  stamp->size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  stamp->modified =
      static_cast<int64_t>((uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime);
  return true;
}
