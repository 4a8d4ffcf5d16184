// The seam to the operating system. Everything outside src/platform/ (and
// src/dialogs/) reaches the system only through these functions, so the same
// code runs as a Windows DLL and as a Linux shared object.
//
// Paths are UTF-8 everywhere. On Windows each file operation converts them to
// UTF-16 and calls the wide API; on POSIX they are byte strings passed through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// ---------------------------------------------------------------- text

/// Legacy single-byte text (the "ANSI code page") to UTF-8: CP_ACP on Windows,
/// Windows-1252 on POSIX. Empty when the conversion fails.
std::string ConvertLegacyTextToUtf8(const std::string& bytes);

/// A narrow file name as the host passes it to a narrow export, to UTF-8.
/// Windows: from CP_ACP. POSIX: the bytes unchanged. False when it fails.
bool NarrowHostPathToUtf8(const char* name, std::string* path);

/// UTF-16 text into the host's narrow code page, a character the code page
/// lacks becoming its default character. Windows: CP_ACP; POSIX: UTF-8.
bool Utf16ToHostNarrow(const std::u16string& text, std::string* out);

// ---------------------------------------------------------------- files

struct FileStatus {
  bool exists = false;
  bool isDirectory = false;
  bool isRegular = false;
  uint64_t size = 0;
  uint64_t lastWriteTime = 0;  ///< 100 ns since 1601-01-01 UTC
  uint32_t permissions = 0;    ///< POSIX mode bits; 0 on Windows
};

/// Attributes of a path, following links. False when it cannot be queried.
/// isRegular is false for folders, pipes, sockets and devices.
bool GetFileStatus(const std::string& path, FileStatus* status);

/// True when the path names an existing regular file (not a folder, pipe,
/// socket or device).
bool FileExists(const std::string& path);

/// Opens a regular file for binary reading; null when it cannot be opened or
/// is no regular file (a pipe, socket, device or folder is refused without
/// blocking, also one swapped in just before the open).
FILE* OpenFileForReading(const std::string& path);

// Documents are read with positioned reads of exactly the ranges a request
// needs: on a network share every read is a round trip and every byte
// crosses the wire, so neither a buffer refilled after each seek nor a
// read-ahead of bytes nobody asked for is acceptable.

/// A regular file open for positioned reading (no position of its own, so
/// several readers could share it without seeking).
struct PositionedFile;

/// What identifies one version of a file opened for positioned reading:
/// its size and last modification time, taken from the open handle.
struct PositionedFileStamp {
  uint64_t size = 0;
  int64_t modifiedSeconds = 0;
  uint32_t modifiedNanoseconds = 0;
  bool operator==(const PositionedFileStamp& other) const {
    return size == other.size && modifiedSeconds == other.modifiedSeconds &&
           modifiedNanoseconds == other.modifiedNanoseconds;
  }
  bool operator!=(const PositionedFileStamp& other) const { return !(*this == other); }
};

/// Opens a regular file for positioned reads (refused like
/// OpenFileForReading refuses: pipes, devices, folders) and gives its
/// stamp. Null when it cannot be opened.
PositionedFile* OpenFileForPositionedReading(const std::string& path, PositionedFileStamp* stamp);

/// Reads exactly `size` bytes at `offset` (pread / ReadFile with an offset);
/// false when fewer are there or the read fails.
bool ReadFileAt(PositionedFile* file, uint64_t offset, void* data, size_t size);

/// Closes a file opened by OpenFileForPositionedReading; null is ignored.
void ClosePositionedFile(PositionedFile* file);

enum class CreateResult { kCreated, kExists, kFailed };

/// Creates a new file for binary writing, exclusively: an existing name is
/// never opened or truncated and a link is never followed. On POSIX the file
/// gets `permissions` (masked by the umask only for the bits it drops).
CreateResult CreateFileExclusively(const std::string& path, uint32_t permissions, FILE** file);

/// Writes all bytes; false on any short write.
bool WriteFileBytes(FILE* file, const void* data, size_t size);

/// Moves the position of a file opened by this seam (`whence` as for fseek);
/// 64-bit offsets on every platform.
bool SeekFile(FILE* file, int64_t offset, int whence);

/// The position of a file opened by this seam.
bool TellFile(FILE* file, uint64_t* offset);

/// Pushes the file's data to the disk (fflush + fsync / FlushFileBuffers).
bool FlushFileToDisk(FILE* file);

/// Closes a file opened by this seam (also when it reports an error); false
/// when the close reports an error.
bool CloseFile(FILE* file);

/// Puts `from` in the place of `to` in one move (rename / ReplaceFileW or
/// MoveFileExW with write-through); where nothing has the name `to` yet,
/// `from` takes it.
bool ReplaceFileWith(const std::string& from, const std::string& to);

/// Deletes a file; false when it did not exist or could not be deleted.
bool RemoveFile(const std::string& path);

/// The file a document path finally names, links followed on every part of
/// the path (POSIX symbolic links; Windows symbolic links and junctions), so
/// an edit changes that file and leaves the links as links. False when the
/// path names nothing.
bool ResolveFinalPath(const std::string& path, std::string* finalPath);

/// How many names (hard links) the file has; 1 when the system cannot tell.
/// False when the file cannot be queried.
bool GetFileLinkCount(const std::string& path, uint32_t* links);

/// Gives the new copy of a document (`copy`, still open, nothing written
/// yet) all that the original carries beside its bytes, so that the copy
/// can take its place unnoticed: on POSIX exactly its owner, group and mode,
/// every extended attribute it has (POSIX ACLs included) and none it lacks
/// (an ACL the folder's default gave the new file goes; a security label
/// the system puts on every file and that cannot be removed may stay), and
/// its inode flags (FS_IOC_GETFLAGS). False when the copy cannot be given
/// all of it (another user's file, an attribute or flag this editor may not
/// set, an original that cannot be queried): the document must then be
/// changed in its own file instead. Windows: true, the replace keeps them.
bool CopyOwnerAndAttributes(const std::string& original, FILE* copy);

/// What tells one version of a file from another: the file itself (POSIX
/// device and inode; Windows volume serial number and file index), its size
/// and its last modification time to the full precision the system keeps.
/// A save by another program changes at least one of them, whether it
/// writes the file in place or puts a new file in its place.
struct FileIdentityRecord {
  uint64_t volume = 0;
  uint64_t index = 0;
  uint64_t size = 0;
  int64_t modifiedSeconds = 0;  ///< POSIX: since 1970; Windows: since 1601
  uint32_t modifiedNanoseconds = 0;

  bool operator==(const FileIdentityRecord& other) const {
    return volume == other.volume && index == other.index && size == other.size &&
           modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds;
  }
  bool operator!=(const FileIdentityRecord& other) const { return !(*this == other); }
};

/// The identity of the file `path` names, links followed (POSIX stat;
/// Windows GetFileInformationByHandle). False when it cannot be queried.
bool GetFileIdentity(const std::string& path, FileIdentityRecord* identity);

/// Opens an existing regular file for overwriting in place: nothing is
/// truncated; a read-only file is refused like a replace is.
FILE* OpenFileForUpdating(const std::string& path);

/// Writes all bytes into a file opened by OpenFileForUpdating.
bool OverwriteFileBytes(FILE* file, const void* data, size_t size);

/// Cuts a file opened by OpenFileForUpdating to `size` bytes.
bool TruncateFile(FILE* file, uint64_t size);

/// The exclusive edit lock of one file, held through an open handle.
struct FileLock;

enum class LockAttempt { kLocked, kBusy, kMissing, kFailed };

/// Opens the regular file at `path` (never blocking) and tries once to take
/// its exclusive edit lock. kBusy when another editor holds it, or when the
/// path was given to another file between the open and the lock (try again);
/// kMissing when nothing has the name (for a moment, while another editor
/// replaces the file on Windows); kFailed when the path names no regular
/// file or cannot be opened. POSIX:
/// flock, which two opens conflict on even inside one process. Windows: a
/// byte-range lock far beyond the end of the file on a handle that shares
/// everything, so the editor's own replace still succeeds.
LockAttempt TryLockFile(const std::string& path, FileLock** lock);

/// Releases the lock and closes its handle; null is ignored.
void UnlockFile(FileLock* lock);

// ---------------------------------------------------------------- process

uint32_t CurrentProcessId();
uint32_t CurrentTickCount();

/// An environment variable; false when it is not set.
bool GetEnvironmentValue(const char* name, std::string* value);

/// Full path of the plug-in module itself (not of the host program).
std::string GetModulePath();

// ---------------------------------------------------------------- log

/// The folder of the diagnostic log, ending with a separator; empty when
/// there is none. Windows: the per-user temporary directory. POSIX: the
/// user's own cache folder ($XDG_CACHE_HOME/quillet/ or ~/.cache/quillet/),
/// created with mode 0700.
std::string GetLogDirectory();

enum class LogAppend { kWritten, kFull, kFailed };

/// Appends one message to the log at path in a single write, with the file
/// held as OpenLogForAppending holds it (another writer holding the file
/// makes it fail). Threads of this process may append at once; POSIX keeps
/// the file open from line to line while the path names it. kFull, with
/// nothing written, when the file is already larger than `limit` bytes.
LogAppend AppendToLog(const std::string& path, const char* data, size_t size, uint64_t limit);

/// Makes the next GetLogDirectory make sure of the folder again (after the
/// log could not be opened in it: the folder may have been removed).
void ForgetLogDirectory();

/// Opens the log for appending with exclusive write access (a second writer
/// fails rather than waits) and without following links (mode 0600 on POSIX).
/// Anything but a regular file at the path is refused without blocking.
/// Windows writes in text mode (LF becomes CR LF). Null when it cannot open.
FILE* OpenLogForAppending(const std::string& path);

// ---------------------------------------------------------------- time

/// The Win32 broken-down time.
struct SystemTime {
  int year = 0, month = 0, dayOfWeek = 0, day = 0;
  int hour = 0, minute = 0, second = 0, milliseconds = 0;
};

/// A UTC file time into the local time of the user's time zone (TZ on POSIX).
bool UtcFileTimeToLocal(uint64_t utc, SystemTime* local);

/// The user's short date format, e.g. 05/03/2019; false on failure.
bool FormatLocaleShortDate(const SystemTime& time, std::u16string* text);

/// The user's time format, e.g. 11:22:33; false on failure.
bool FormatLocaleTime(const SystemTime& time, std::u16string* text);

// ---------------------------------------------------------------- profiles

/// Reads a value from an ini file with the rules of the Win32 profile reader:
/// section and key names without regard to case, ";" comment lines, blanks
/// around names and values removed, one pair of surrounding quotes removed.
/// The value is cut to capacity - 1 characters. Returns `fallback` (also cut)
/// when the file, section or key is missing.
std::u16string ReadProfileString(const std::string& path, const std::u16string& section, const std::u16string& key,
                                 const std::u16string& fallback, size_t capacity);

// ---------------------------------------------------------------- crypto

/// Fills the buffer from the system's secure random source.
bool SecureRandomBytes(void* buffer, size_t size);

/// SHA-512 of the bytes into out[64].
bool Sha512(const void* data, size_t size, unsigned char out[64]);
