/*
 * Runs the built quillet program as a child process for the command-line tests. Standard input is
 * read from a temporary file, and standard output and errors are written to two more files that
 * are read back afterwards. On POSIX the arguments are single-quoted into a shell command whose
 * redirections the shell of std::system performs; on Windows the command line goes straight to
 * CreateProcessW with the three files as inherited handles. ScopedEnvironment sets a run's
 * variables before it starts and restores them when RunCli returns, and the remaining helpers
 * split captured output into lines or JSON values and tell a rewritten file from an untouched one.
 */
#include "support/cli_runner.h"

#include <cstdlib>
#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <nlohmann/json.hpp>

#include "platform/platform.h"
#include "support/docx_fixture.h"

namespace {

std::string Quoted(const std::string& argument) {
#if defined(_WIN32)
  // The tests pass no double quotes and no trailing backslashes, so plain
  // quoting reaches the program's argument vector unchanged.
  return "\"" + argument + "\"";
#else
  std::string quoted = "'";
  // Each single quote ends the quoted run, adds an escaped quote and starts a new run, so it's
  // becomes 'it'\''s'.
  for (char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
#endif
}

#if defined(_WIN32)
/// Runs a command line with its standard streams on the three files, and
/// gives its exit code (-1 when it could not start). The program starts
/// straight, not through cmd /c: under Wine every process start is work for
/// the emulator, and cmd was a second start for each run.
int RunRedirected(std::u16string commandLine, const std::string& in, const std::string& out, const std::string& err) {
  // The handles are made inheritable so the child, started with inheritance on, can use them as
  // its standard streams.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  auto open = [&inheritable](const std::string& path, bool writing) {
    const std::u16string wide = U16(path);
    // Output files are created or truncated; the input file must already exist.
    return CreateFileW(reinterpret_cast<const wchar_t*>(wide.c_str()), writing ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inheritable,
                       writing ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  const HANDLE streams[] = {open(in, false), open(out, true), open(err, true)};
  int exitCode = -1;
  // If any file failed to open, the program is not started and -1 is returned.
  if (streams[0] != INVALID_HANDLE_VALUE && streams[1] != INVALID_HANDLE_VALUE && streams[2] != INVALID_HANDLE_VALUE) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = streams[0];
    startup.hStdOutput = streams[1];
    startup.hStdError = streams[2];
    PROCESS_INFORMATION process{};
    // CreateProcessW may change the buffer it is given, so it gets this function's own copy of the
    // command line.
    if (CreateProcessW(nullptr, reinterpret_cast<wchar_t*>(&commandLine[0]), nullptr, nullptr, TRUE, 0, nullptr,
                       nullptr, &startup, &process)) {
      WaitForSingleObject(process.hProcess, INFINITE);
      DWORD code = 0;
      if (GetExitCodeProcess(process.hProcess, &code)) exitCode = static_cast<int>(code);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
  }
  for (HANDLE stream : streams) {
    if (stream != INVALID_HANDLE_VALUE) CloseHandle(stream);
  }
  return exitCode;
}
#endif

}  // namespace

std::string BuildFolder() {
  std::string folder;
  // An empty QUILLET_BUILD_DIR counts as unset; a module path with no slash gives ".".
  if (GetEnvironmentValue("QUILLET_BUILD_DIR", &folder) && !folder.empty()) return folder;
  std::string self = GetModulePath();
  size_t slash = self.find_last_of("/\\");
  return slash == std::string::npos ? "." : self.substr(0, slash);
}

std::string QuilletPath() {
#if defined(_WIN32)
  return BuildFolder() + "/quillet.exe";
#else
  return BuildFolder() + "/quillet";
#endif
}

ScopedEnvironment::ScopedEnvironment(const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [name, value] : values) {
    std::string old;
    const bool had = GetEnvironmentValue(name.c_str(), &old);
    // had tells an absent variable from one set to "", for the destructor.
    saved_.push_back({name, old, had});
    Set(name, value);
  }
}

ScopedEnvironment::~ScopedEnvironment() {
  // Variables that were absent are removed again by passing "", which Set treats as removal.
  for (const Saved& saved : saved_) Set(saved.name, saved.had ? saved.value : "");
}

void ScopedEnvironment::Set(const std::string& name, const std::string& value) {
#if defined(_WIN32)
  std::u16string wideName = U16(name), wideValue = U16(value);
  _wputenv_s(reinterpret_cast<const wchar_t*>(wideName.c_str()), reinterpret_cast<const wchar_t*>(wideValue.c_str()));
#else
  if (value.empty()) {
    unsetenv(name.c_str());
  } else {
    setenv(name.c_str(), value.c_str(), 1);
  }
#endif
}

CliResult RunCli(const std::vector<std::string>& arguments, const std::string& input, const std::u16string& wideLast,
                 const RunSetting& setting) {
  TempDir io;
  const std::string in = io.File("stdin"), out = io.File("stdout"), err = io.File("stderr");
  WriteFileBytes(in, input);
  std::string command = setting.prefix + (setting.prefix.empty() ? "" : " ") +
                        Quoted(setting.program.empty() ? QuilletPath() : setting.program);
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  const std::string output = setting.outputPath.empty() ? out : setting.outputPath;
  CliResult result;
  // The variables stay set for the run and are restored when RunCli returns.
  ScopedEnvironment environment(setting.environment);
#if defined(_WIN32)
  // wideLast is joined after the rest is converted to UTF-16, so it reaches the program without
  // passing through UTF-8.
  result.exitCode = RunRedirected(U16(command) + (wideLast.empty() ? u"" : u" \"" + wideLast + u"\""), in, output, err);
#else
  command += " <" + Quoted(in) + " >" + Quoted(output) + " 2>" + Quoted(err);
  int status = std::system(command.c_str());
  // The low seven bits of the wait status are zero on a normal exit, and the exit code is in bits
  // 8 to 15: status 0x0300 gives 3, and a run ended by a signal gives -1.
  result.exitCode = (status & 0x7f) == 0 ? (status >> 8) & 0xff : -1;
#endif
  result.out = ReadFileBytes(out);
  result.err = ReadFileBytes(err);
#if defined(_WIN32)
  if (setting.keepCarriageReturns) return result;
  for (std::string* text : {&result.out, &result.err}) {
    std::string plain;
    for (char c : *text)
      if (c != '\r') plain += c;
    *text = plain;
  }
#endif
  return result;
}

bool CanRunAsNobody() {
#if defined(_WIN32)
  return false;
#else
  // True only for root, and only when setpriv can run true as nobody.
  return geteuid() == 0 && std::system("setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null") == 0;
#endif
}

std::string NobodyPrefix() { return "setpriv --reuid=nobody --regid=nogroup --clear-groups"; }

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a to that contains from is not replaced again:
  // ReplaceAll("a", "a", "aa") gives "aa".
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // A final line feed adds no empty last line: "a\n\nb\n" gives "a", "", "b".
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<nlohmann::json> JsonLines(const std::string& text) {
  std::vector<nlohmann::json> objects;
  // Each line, empty ones included, must hold one complete JSON value, or parse throws.
  for (const std::string& line : Lines(text)) objects.push_back(nlohmann::json::parse(line));
  return objects;
}

std::string FileIdentity(const std::string& path) {
  std::error_code ec;
  auto time = std::filesystem::last_write_time(std::filesystem::u8path(path), ec);
  std::string identity = std::to_string(time.time_since_epoch().count());
#if !defined(_WIN32)
  struct stat status {};
  // The inode changes when a file is replaced by a new one, even if the time does not.
  if (stat(path.c_str(), &status) == 0) identity += "/" + std::to_string(status.st_ino);
#endif
  return identity;
}
