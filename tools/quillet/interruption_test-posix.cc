// Ctrl-C, SIGTERM and SIGHUP at any moment of a run: each document is either
// as it was or completely changed, no temporary file or private copy stays,
// the run says how far it got and every change it made, and a password
// prompt gives the terminal its echo back.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "package/package_reader.h"
#include "support/cli_runner.h"
#include "support/docx_fixture.h"
#include "support/package_entry_bytes.h"

namespace {

namespace fs = std::filesystem;

/// How one run of quillet ended.
struct RunEnd {
  int exitCode = -1;  // 128 + signal when the signal ended it unhandled
  std::string out, err;
  double seconds = 0;
};

/// Runs quillet with `arguments`, sending `signalNumber` after `delay` (none when 0).
RunEnd RunInterrupted(const std::vector<std::string>& arguments, const std::string& scratch, int signalNumber,
                      std::chrono::microseconds delay) {
  const std::string outPath = scratch + "/out", errPath = scratch + "/err";
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // As from a terminal: a test runner started in the background would
    // hand down an ignored SIGINT, which the tool keeps ignored.
    for (int caught : {SIGINT, SIGTERM, SIGHUP}) signal(caught, SIG_DFL);
    setenv("TMPDIR", (scratch + "/tmp").c_str(), 1);
    setenv("XDG_CACHE_HOME", (scratch + "/cache").c_str(), 1);
    std::vector<std::string> all = {QuilletPath()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  RunEnd run;
  if (child < 0) return run;
  if (signalNumber != 0) {
    std::this_thread::sleep_for(delay);
    kill(child, signalNumber);
  }
  int status = 0;
  waitpid(child, &status, 0);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadFileBytes(outPath);
  run.err = ReadFileBytes(errPath);
  return run;
}

/// The entries of a package and their uncompressed contents.
std::map<std::string, std::string> Contents(const std::string& path) {
  std::map<std::string, std::string> contents;
  for (const std::string& name : ListEntries(path)) {
    std::string bytes;
    contents[name] = ReadPackageEntry(path, name.c_str(), &bytes) ? bytes : "(unreadable)";
  }
  return contents;
}

/// Every file below `folder`, as paths relative to it.
std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(fs::u8path(folder), ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_directory()) files.push_back(fs::relative(it->path(), fs::u8path(folder)).generic_u8string());
  }
  return files;
}

std::string Noise(size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

FixtureEntries PeopleDocument(const std::string& title, const std::string& media = "") {
  FixtureEntries entries = DocxWith({
      {"docProps/core.xml", CoreXml("<dc:title>" + title +
                                    "</dc:title><dc:creator>Ann</dc:creator>"
                                    "<cp:lastModifiedBy>Ann</cp:lastModifiedBy>")},
      {"docProps/app.xml", AppXml("<Manager>Mona</Manager><Company>Example Ltd</Company>")},
      {"word/settings.xml", SettingsXml("")},
      {"word/document.xml",
       DocumentXml("<w:p><w:ins w:id=\"1\" w:author=\"Bob\"><w:r><w:t>new</w:t></w:r></w:ins></w:p>")},
  });
  if (!media.empty()) entries.push_back({"word/media/noise.bin", media});
  return entries;
}

// The documents: plain ones, two large ones whose rewrite takes a while,
// a pair of hard links inside the folder and one whose other name lies
// outside it (both take the in-place copy), the large one among them.
class Interruptions : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    base_ = new TempDir();
    const std::string docs = base_->File("template/docs");
    fs::create_directories(fs::u8path(docs + "/sub"));
    fs::create_directories(fs::u8path(base_->File("template/outside")));
    for (int i = 0; i < 8; ++i) {
      const std::string name = (i % 3 == 0 ? "sub/" : "") + std::string("d") + std::to_string(i) + ".docx";
      ASSERT_TRUE(WriteDocx(docs + "/" + name, PeopleDocument("Doc " + std::to_string(i))));
    }
    const std::string noise = Noise(6 * 1024 * 1024);
    ASSERT_TRUE(WriteDocx(docs + "/big1.docx", PeopleDocument("Big one", noise)));
    ASSERT_TRUE(WriteDocx(docs + "/big2.docx", PeopleDocument("Big two", noise)));
    ASSERT_EQ(link((docs + "/big2.docx").c_str(), base_->File("template/outside/big2-twin.docx").c_str()), 0);
    ASSERT_TRUE(WriteDocx(docs + "/pair-a.docx", PeopleDocument("Pair")));
    ASSERT_EQ(link((docs + "/pair-a.docx").c_str(), (docs + "/pair-b.docx").c_str()), 0);
    ASSERT_TRUE(WriteDocx(docs + "/linked.docx", PeopleDocument("Linked")));
    ASSERT_EQ(link((docs + "/linked.docx").c_str(), base_->File("template/outside/linked-twin.docx").c_str()), 0);
  }
  static void TearDownTestSuite() {
    delete base_;
    base_ = nullptr;
    templateBytes_.clear();
    referenceContents_.clear();
  }

  // The template and the finished runs never change once made, and each of
  // the fifty-odd checks compares against them: they are read once (the two
  // large documents made the reading most of the test's time).
  static const std::string& TemplateBytes(const std::string& name) {
    auto found = templateBytes_.find(name);
    if (found == templateBytes_.end()) {
      found = templateBytes_.emplace(name, ReadFileBytes(base_->File("template/docs/" + name))).first;
    }
    return found->second;
  }
  static const std::map<std::string, std::string>& ReferenceContents(const std::string& path) {
    auto found = referenceContents_.find(path);
    if (found == referenceContents_.end()) found = referenceContents_.emplace(path, Contents(path)).first;
    return found->second;
  }

  /// A fresh copy of the template (hard links kept) under `name`, with the
  /// private folders a run gets.
  static std::string Fresh(const std::string& name) {
    const std::string root = base_->File(name);
    fs::remove_all(fs::u8path(root));
    const std::string copy = "cp -a '" + base_->File("template") + "' '" + root + "'";
    EXPECT_EQ(std::system(copy.c_str()), 0);
    fs::create_directories(fs::u8path(root + "/tmp"));
    fs::create_directories(fs::u8path(root + "/cache"));
    return root;
  }

  static std::vector<std::string> Documents(const std::string& root) {
    std::vector<std::string> names;
    for (const std::string& file : FilesBelow(root + "/docs")) names.push_back(file);
    return names;
  }

  /// Checks one interrupted run of `command` against the untouched template
  /// and the result of the same command run to its end.
  static void Check(const std::vector<std::string>& command, bool dryRun, int signalNumber, int delayMs) {
    SCOPED_TRACE(command[0] + (dryRun ? " --dry-run" : "") + ", signal " + std::to_string(signalNumber) + " after " +
                 std::to_string(delayMs) + " ms");
    const std::string root = Fresh("run");
    std::vector<std::string> arguments = {command[0], "-r"};
    if (dryRun) arguments.push_back("--dry-run");
    arguments.push_back(root + "/docs");
    arguments.insert(arguments.end(), command.begin() + 1, command.end());
    const RunEnd run = RunInterrupted(arguments, root, signalNumber, std::chrono::milliseconds(delayMs));

    const std::string reference = base_->File("reference-" + command[0]);
    size_t changed = 0;
    for (const std::string& name : Documents(root)) {
      const std::string path = root + "/docs/" + name;
      if (FileHolds(path, TemplateBytes(name))) continue;
      ASSERT_FALSE(dryRun) << name << " was written by a dry run";
      EXPECT_EQ(Contents(path), ReferenceContents(reference + "/docs/" + name))
          << name << " is neither as before nor completely changed";
      if (name != "pair-b.docx") {  // pair-a's other name
        ++changed;
        EXPECT_NE(run.out.find(root + "/docs/" + name + ": "), std::string::npos)
            << name << " changed without a line saying so:\n"
            << run.out;
      }
    }
    // Both names of a file always show the same document.
    EXPECT_EQ(ReadFileBytes(root + "/docs/pair-a.docx"), ReadFileBytes(root + "/docs/pair-b.docx"));
    EXPECT_TRUE(FileHolds(root + "/outside/big2-twin.docx", ReadFileBytes(root + "/docs/big2.docx")))
        << "big2.docx and its other name differ";

    for (const std::string& file : FilesBelow(root + "/docs")) {
      EXPECT_EQ(file.find(".tmp"), std::string::npos) << "left behind: " << file;
    }
    EXPECT_TRUE(FilesBelow(root + "/tmp").empty()) << "private copies left behind";

    const std::string changedWord = dryRun ? " would change" : " changed";
    if (run.exitCode == 0) {
      const std::vector<std::string> lines = Lines(run.out);
      ASSERT_FALSE(lines.empty());
      if (!dryRun) {
        EXPECT_EQ(lines.back().rfind(std::to_string(changed) + changedWord, 0), 0u) << run.out;
      }
      return;
    }
    ASSERT_EQ(run.exitCode, 128 + signalNumber) << run.err;
    if (run.err.empty()) {
      // Ended by the signal before the tool took it over: nothing done yet.
      EXPECT_EQ(changed, 0u);
      return;
    }
    const size_t at = run.err.find("quillet: interrupted after ");
    ASSERT_NE(at, std::string::npos) << run.err;
    if (!dryRun) {
      EXPECT_NE(run.err.find(": " + std::to_string(changed) + changedWord, at), std::string::npos)
          << "the summary must count every changed document:\n"
          << run.err;
    }
  }

  static TempDir* base_;
  static std::map<std::string, std::string> templateBytes_;
  static std::map<std::string, std::map<std::string, std::string>> referenceContents_;
};

TempDir* Interruptions::base_ = nullptr;
std::map<std::string, std::string> Interruptions::templateBytes_;
std::map<std::string, std::map<std::string, std::string>> Interruptions::referenceContents_;

// Each command is run to its end once, for what a complete change looks
// like and how long the run takes; then it is interrupted at moments spread
// over that time (and a little beyond), by SIGINT, SIGTERM and SIGHUP in turn.
TEST_F(Interruptions, EveryDocumentIsAsBeforeOrCompletelyChanged) {
  struct Command {
    std::vector<std::string> words;
    bool dryRun;
  };
  const std::vector<Command> commands = {
      {{"set", "Title", "New title"}, false},
      {{"scrub"}, false},
      {{"set", "Title", "New title"}, true},
  };
  const int signals[] = {SIGINT, SIGTERM, SIGINT, SIGHUP};
  constexpr int kMoments = 18;
  int sent = 0;
  for (const Command& command : commands) {
    const std::string reference = "reference-" + command.words[0];
    if (!command.dryRun) {
      Fresh(reference);
      std::vector<std::string> arguments = {command.words[0], "-r", base_->File(reference + "/docs")};
      arguments.insert(arguments.end(), command.words.begin() + 1, command.words.end());
      ASSERT_EQ(RunInterrupted(arguments, base_->File(reference), 0, {}).exitCode, 0);
    }
    // The same run again, timed on a fresh copy.
    const std::string root = Fresh("timing");
    std::vector<std::string> arguments = {command.words[0], "-r"};
    if (command.dryRun) arguments.push_back("--dry-run");
    arguments.push_back(root + "/docs");
    arguments.insert(arguments.end(), command.words.begin() + 1, command.words.end());
    const RunEnd whole = RunInterrupted(arguments, root, 0, {});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const int span = std::max(1, static_cast<int>(whole.seconds * 1000 * 1.15));
    for (int moment = 0; moment < kMoments; ++moment) {
      Check(command.words, command.dryRun, signals[sent % 4], span * moment / kMoments);
      ++sent;
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GE(sent, 50);
}

// Ctrl-C at the password prompt: nothing has changed yet, so the run ends
// at once, and the terminal has its echo back.
TEST_F(Interruptions, APasswordPromptGivesTheTerminalBackItsEcho) {
  const std::string root = Fresh("prompt");
  const std::string document = root + "/docs/d1.docx";
  const std::string before = ReadFileBytes(document);
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGINT, SIG_DFL);
    setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    execl(QuilletPath().c_str(), QuilletPath().c_str(), "protect", document.c_str(), "Read-only",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // Wait for the prompt, which comes once echo is off.
  std::string shown;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (shown.find("Password for") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    char buffer[256];
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    shown.append(buffer, static_cast<size_t>(got));
  }
  ASSERT_NE(shown.find("Password for"), std::string::npos) << shown;
  // The terminal as the program sees it: the other end of the pair.
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  termios during{};
  ASSERT_EQ(tcgetattr(terminal, &during), 0);
  EXPECT_EQ(during.c_lflag & ECHO, 0u) << "the password is typed without echo";
  kill(child, SIGINT);
  int status = 0;
  waitpid(child, &status, 0);
  termios after{};
  ASSERT_EQ(tcgetattr(terminal, &after), 0);
  close(terminal);
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_NE(after.c_lflag & ECHO, 0u) << "echo stays off after Ctrl-C";
  EXPECT_EQ(ReadFileBytes(document), before);
}

}  // namespace
