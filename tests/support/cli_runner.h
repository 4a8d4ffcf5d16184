// Runs the built quillet executable as a user or a script would, for the
// tests of the command line.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <utility>
#include <vector>

/// How one run of quillet ended.
struct CliResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

/// The folder of the built quillet: QUILLET_BUILD_DIR, else the test
/// program's own.
std::string BuildFolder();

/// The built quillet executable.
std::string QuilletPath();

/// How a run differs from the plain one: another copy of the program, and
/// environment variables set for it alone ("" as a value unsets one).
struct RunSetting {
  std::string program;
  std::vector<std::pair<std::string, std::string>> environment;
  bool keepCarriageReturns = false;  // for output whose line ends matter (CSV)
  /// POSIX: a command that runs the program, placed before it (for example
  /// UserPrefix() below, or "unshare -m ..."); the redirections stay the
  /// shell's, opened before it starts.
  std::string prefix{};
  /// Where standard output goes instead of being captured (/dev/full, say).
  std::string outputPath{};
};

/// POSIX: whether the tests run as root and may so run a program as the
/// unprivileged user "nobody", for whom permissions are not waived.
bool CanRunAsNobody();

/// The RunSetting::prefix that runs the program as "nobody".
std::string NobodyPrefix();

/// Sets variables for the lifetime of the object, then puts the old values
/// back; a program run meanwhile inherits them.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(const std::vector<std::pair<std::string, std::string>>& values);
  ~ScopedEnvironment();

 private:
  struct Saved {
    std::string name, value;
    bool had;
  };
  static void Set(const std::string& name, const std::string& value);
  std::vector<Saved> saved_;
};

/// Runs quillet with the arguments; standard input comes from `input`, so it
/// is never a terminal. Output and errors are captured apart. On Windows
/// `wideLast` (when not empty) is one more argument as UTF-16 code units,
/// which may hold what no UTF-8 text can: an unpaired surrogate.
CliResult RunCli(const std::vector<std::string>& arguments, const std::string& input = "",
                 const std::u16string& wideLast = u"", const RunSetting& setting = {});

/// Every occurrence of `from` replaced by `to`.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);

/// The lines of a text, without their line feeds.
std::vector<std::string> Lines(const std::string& text);

/// One JSON value per line.
std::vector<nlohmann::json> JsonLines(const std::string& text);

/// What tells a rewritten file from an untouched one besides its bytes: its
/// modification time and, on POSIX, its inode.
std::string FileIdentity(const std::string& path);
