#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "quillet/console.h"
#include "quillet/interruption.h"
#include "quillet/library.h"
#include "quillet/utf16.h"
#include "text/secret_wiping.h"

namespace {

std::wstring Wide(const std::string& utf8) {
  std::u16string u16 = Utf8ToUtf16(utf8);
  return std::wstring(u16.begin(), u16.end());
}

std::string Utf8(const wchar_t* text, size_t length) { return Utf16ToUtf8(std::u16string(text, text + length)); }

std::string SystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer) text = Utf8(buffer, length);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  if (text.empty()) text = "error " + std::to_string(code);
  return text;
}

}  // namespace

bool LoadPluginLibrary(const std::string& path, PluginLibrary* library, std::string* error) {
  std::wstring name = Wide(path);
  // A full path keeps the loader from searching the system folders for a
  // library of the same name.
  DWORD needed = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (needed > 0) {
    std::wstring full(needed, L'\0');
    DWORD written = GetFullPathNameW(name.c_str(), needed, full.data(), nullptr);
    if (written > 0 && written < needed) {
      full.resize(written);
      name = full;
    }
  }
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryExW(name.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  DWORD code = GetLastError();
  SetErrorMode(previous);
  if (!module) {
    *error = SystemMessage(code);
    return false;
  }
  library->handle = reinterpret_cast<void*>(module);
  library->path = path;
  return true;
}

void* FindLibraryExport(const PluginLibrary& library, const char* name) {
  if (!library.handle) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library.handle), name));
}

void UnloadPluginLibrary(PluginLibrary* library) {
  if (library->handle) FreeLibrary(static_cast<HMODULE>(library->handle));
  library->handle = nullptr;
  library->path.clear();
}

namespace {

/// The final path of a file, links and junctions followed; "" when unknown.
std::wstring ResolvedPath(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return L"";
  std::wstring buffer(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
  if (length >= buffer.size()) {
    buffer.resize(length + 1);
    length = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
  }
  CloseHandle(file);
  if (length == 0 || length >= buffer.size()) return L"";
  buffer.resize(length);
  // The answer carries the long-path prefix; users and messages know the
  // plain form.
  if (buffer.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + buffer.substr(8);
  if (buffer.compare(0, 4, L"\\\\?\\") == 0) return buffer.substr(4);
  return buffer;
}

}  // namespace

std::string ExecutableFolder() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return "";
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  // Started through a symbolic link, the tool still finds the plug-in that
  // sits beside its real file.
  const std::wstring resolved = ResolvedPath(buffer);
  if (!resolved.empty()) buffer = resolved;
  size_t slash = buffer.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return "";
  return Utf8(buffer.data(), slash);
}

std::string ResolvedFilePath(const std::string& path) {
  if (path.empty()) return "";
  // What the system opens for the path, as it names it itself.
  const std::wstring resolved = ResolvedPath(Wide(path));
  return resolved.empty() ? "" : Utf8(resolved.data(), resolved.size());
}

std::string EnvironmentVariable(const char* name) {
  const wchar_t* value = _wgetenv(Wide(name).c_str());
  return value ? Utf8(value, wcslen(value)) : "";
}

namespace {
UINT consoleCodePageAtStart = 0;

// The code page belongs to the console, which outlives the tool.
void RestoreConsoleCodePage() {
  std::fflush(stdout);
  std::fflush(stderr);
  if (consoleCodePageAtStart != 0) SetConsoleOutputCP(consoleCodePageAtStart);
}
}  // namespace

void PrepareConsole() {
  // Output is UTF-8 throughout; a console shows it only in that code page.
  consoleCodePageAtStart = GetConsoleOutputCP();
  if (consoleCodePageAtStart != 0 && consoleCodePageAtStart != CP_UTF8) {
    SetConsoleOutputCP(CP_UTF8);
    std::atexit(RestoreConsoleCodePage);
  }
}

namespace {
bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}
}  // namespace

void UseBinaryOutput() {
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}

void WriteText(Stream stream, const std::string& text) {
  FILE* file = stream == Stream::kError ? stderr : stdout;
  const DWORD which = stream == Stream::kError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
  if (!IsConsole(which)) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) NoteOutputFailure(errno);
    return;
  }
  // A console shows UTF-8 bytes only in code page 65001, and even there
  // older consoles split characters across writes; UTF-16 is its own form.
  std::fflush(file);
  const std::u16string wide = Utf8ToUtf16(text);
  HANDLE handle = GetStdHandle(which);
  size_t done = 0;
  while (done < wide.size()) {
    // Bounded writes: a console refuses very large ones.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 8192));
    // Never split a surrogate pair between two writes.
    if (done + chunk < wide.size() && wide[done + chunk - 1] >= 0xD800 && wide[done + chunk - 1] < 0xDC00) --chunk;
    DWORD written = 0;
    if (!WriteConsoleW(handle, reinterpret_cast<const wchar_t*>(wide.data() + done), chunk, &written, nullptr) ||
        written == 0) {
      NoteOutputFailure(EIO);
      break;
    }
    done += written;
  }
}

bool StandardErrorIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }

bool StandardInputIsTerminal() { return IsConsole(STD_INPUT_HANDLE); }

bool ReadInputByte(char* c) {
  // The descriptor itself: no buffer of the C library keeps a copy.
  return _read(0, c, 1) == 1;
}

// Windows writes no core files of a console program unless the user set up
// error reporting dumps for it; there is nothing to switch off per process.
void KeepMemoryOutOfDumps() {}

bool ReadHiddenLine(const std::string& prompt, std::u16string* line) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD saved = 0;
  if (!GetConsoleMode(input, &saved)) return false;
  // The console's mode is put back by the interruption handler too.
  BeginPrompt();
  if (!SetConsoleMode(input, (saved | ENABLE_LINE_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT))) {
    EndPrompt();
    return false;
  }
  std::wstring wprompt = Wide(prompt);
  DWORD written = 0;
  WriteConsoleW(GetStdHandle(STD_ERROR_HANDLE), wprompt.data(), static_cast<DWORD>(wprompt.size()), &written, nullptr);

  std::u16string text;
  text.reserve(1024);
  bool gotLine = false;
  for (;;) {
    wchar_t c = 0;
    DWORD read = 0;
    if (!ReadConsoleW(input, &c, 1, &read, nullptr) || read == 0) break;
    if (c == L'\r') continue;
    if (c == L'\n') {
      gotLine = true;
      break;
    }
    text.push_back(static_cast<char16_t>(c));
    c = 0;
  }
  SetConsoleMode(input, saved);
  EndPrompt();
  WriteConsoleW(GetStdHandle(STD_ERROR_HANDLE), L"\r\n", 2, &written, nullptr);
  bool ok = gotLine || !text.empty();
  if (ok) line->swap(text);
  WipeText(&text);
  return ok;
}

std::string HostNarrowToUtf8(const std::string& text) {
  if (text.empty()) return text;
  int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return text;
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return Utf8(wide.data(), wide.size());
}
