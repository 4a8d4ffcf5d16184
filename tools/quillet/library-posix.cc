/*
 * POSIX forms of the platform hooks: loading plug-ins with dlopen, finding the executable's
 * folder, output, unechoed password input and keeping memory out of core dumps. ReadHiddenLine
 * works with the interruption module: BeginPrompt comes before echo is turned off and EndPrompt
 * follows on every later path, so an interruption during the prompt puts the terminal back.
 */
#include <dlfcn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "quillet/console.h"
#include "quillet/interruption.h"
#include "quillet/library.h"
#include "quillet/utf16.h"
#include "text/secret_wiping.h"

bool LoadPluginLibrary(const std::string& path, PluginLibrary* library, std::string* error) {
  // dlopen searches the library path for a name without a slash; a user who
  // names a file in the current folder means that file.
  std::string name = path.find('/') == std::string::npos ? "./" + path : path;
  // Clears an earlier message so the dlerror after a failed dlopen describes this call.
  dlerror();
  // RTLD_NOW makes a library with an unresolved symbol fail here rather than at its first call.
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    *error = reason ? reason : "unknown error";
    // The loader names the file first; the caller already does.
    if (error->compare(0, name.size() + 2, name + ": ") == 0) error->erase(0, name.size() + 2);
    return false;
  }
  library->handle = handle;
  library->path = path;
  return true;
}

void* FindLibraryExport(const PluginLibrary& library, const char* name) {
  if (!library.handle) return nullptr;
  return dlsym(library.handle, name);
}

void UnloadPluginLibrary(PluginLibrary* library) {
  // A second call finds the handle null and only clears the path.
  if (library->handle) dlclose(library->handle);
  library->handle = nullptr;
  library->path.clear();
}

std::string ExecutableFolder() {
  std::string buffer(4096, '\0');
  for (;;) {
    // readlink gives no sign of truncation, so a result filling the buffer is retried with double
    // the size: 4096, 8192, and so on.
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return "";
    if (static_cast<size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<size_t>(length));
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  size_t slash = buffer.rfind('/');
  if (slash == std::string::npos) return "";
  // A target of /q gives "/" rather than ""; /opt/bin/q gives /opt/bin.
  return slash == 0 ? "/" : buffer.substr(0, slash);
}

std::string ResolvedFilePath(const std::string& path) {
  if (path.empty()) return "";
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return "";
  std::string result = resolved;
  std::free(resolved);
  return result;
}

std::string EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void PrepareConsole() {}

void UseBinaryOutput() {}

void WriteText(Stream stream, const std::string& text) {
  errno = 0;
  // Cleared first so a short write that set no error is reported with 0.
  if (std::fwrite(text.data(), 1, text.size(), stream == Stream::kError ? stderr : stdout) != text.size())
    NoteOutputFailure(errno);
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

bool ReadHiddenLine(const std::string& prompt, std::u16string* line) {
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return false;
  // The terminal is put back by the interruption handler too.
  BeginPrompt();
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // ECHONL still echoes the Enter, so the cursor moves on while typed characters stay hidden.
  quiet.c_lflag |= ECHONL;
  // TCSAFLUSH discards input typed before the prompt, so it never becomes part of the password.
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) != 0) {
    EndPrompt();
    return false;
  }
  ssize_t ignored = write(STDERR_FILENO, prompt.data(), prompt.size());
  (void)ignored;

  std::string bytes;
  bytes.reserve(1024);
  bool gotLine = false;
  for (;;) {
    char c = 0;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n <= 0) break;
    if (c == '\n') {
      gotLine = true;
      break;
    }
    bytes.push_back(c);
    c = 0;
  }
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  EndPrompt();
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  // EOF after typing "abc" still gives abc; EOF with nothing typed returns false and leaves line
  // untouched.
  bool ok = gotLine || !bytes.empty();
  if (ok) *line = Utf8ToUtf16(bytes);
  // The UTF-8 bytes are wiped whether or not a line was read.
  WipeText(&bytes);
  return ok;
}

bool ReadInputByte(char* c) {
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, c, 1);
    // A read cut off by a signal is retried; end of input or another error gives false.
    if (n < 0 && errno == EINTR) continue;
    return n == 1;
  }
}

// A zero core-size limit and a non-dumpable process keep this memory out of core files.
void KeepMemoryOutOfDumps() {
  rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

std::string HostNarrowToUtf8(const std::string& text) { return text; }
