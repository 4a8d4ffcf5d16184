// What an edit keeps of the file it changes on POSIX: links stay links, all
// hard links see the change, owner, group, set-id bits, extended attributes
// and ACLs survive; and a pipe where a document or the log should be never
// holds a call. Everything goes through the exports as a host calls them.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "analysis/document_cache.h"
#include "host/host_test_support.h"
#include "platform/platform.h"
#include "plugin/exports.h"
#include "plugin/field_catalogue.h"
#include "plugin/host_interface.h"
#include "support/docx_fixture.h"
#include "support/host_fields.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

FixtureEntries TitleDocument(const std::string& title) {
  return DocxWith({{"docProps/core.xml", CoreXml("<dc:title>" + title + "</dc:title>")}});
}

int SetTitle(const std::string& path, const std::string& title) { return SetTextFieldAsHost(path, FIELD_TITLE, title); }

std::string Title(const std::string& path) { return TextFieldAsHost(path, FIELD_TITLE); }

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st;
}

// Runs `work` in a child process and answers its exit code, or -1 when it
// had not ended after `seconds` (it is killed then): a hang fails the test
// instead of holding it.
int ExitCodeWithin(int seconds, const std::function<int()>& work) {
  pid_t child = fork();
  if (child == 0) _exit(work());
  if (child < 0) return -2;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

class EditedFile : public ::testing::Test {
 protected:
  void SetUp() override { ClearDocumentCache(); }
  void TearDown() override { ClearDocumentCache(); }
  // The debug log goes to a folder of its own, away from the test folders.
  TempDir logs_;
  host_test::ScopedLogFolder logFolder_{logs_.path()};
  TempDir dir_;
};

TEST_F(EditedFile, ALinkStaysALinkAndTheFileItNamesIsEdited) {
  // A link to the file, and a link to its folder on the way.
  struct Case {
    const char* what;
    const char* edited;  // relative to the test folder
  } cases[] = {{"link to the file", "link.docx"},
               {"link to the folder", "alias/target.docx"},
               {"link to a link to the file", "again.docx"}};
  fs::create_directory(dir_.File("real"));
  fs::create_directory_symlink("real", dir_.File("alias"));
  fs::create_symlink("real/target.docx", dir_.File("link.docx"));
  fs::create_symlink("link.docx", dir_.File("again.docx"));
  const std::string target = dir_.File("real/target.docx");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteDocx(target, TitleDocument("Before")));
    EXPECT_EQ(SetTitle(dir_.File(c.edited), c.what), ft_setsuccess);
    EXPECT_EQ(Title(target), c.what);
    EXPECT_TRUE(fs::is_symlink(dir_.File("link.docx")));
    EXPECT_EQ(fs::read_symlink(dir_.File("link.docx")), "real/target.docx");
    EXPECT_EQ(fs::read_symlink(dir_.File("again.docx")), "link.docx");
    EXPECT_TRUE(fs::is_symlink(dir_.File("alias")));
    // The temporary file was made beside the target and is gone.
    EXPECT_EQ(FolderEntries(dir_.path()), (std::vector<std::string>{"again.docx", "alias", "link.docx", "real"}));
    EXPECT_EQ(FolderEntries(dir_.File("real")), std::vector<std::string>{"target.docx"});
  }
}

TEST_F(EditedFile, EveryHardLinkShowsTheEdit) {
  const std::string first = dir_.File("a.docx");
  const std::string second = dir_.File("b.docx");
  ASSERT_TRUE(WriteDocx(first, TitleDocument("Before")));
  fs::create_hard_link(first, second);
  const ino_t inode = StatOf(first).st_ino;
  EXPECT_EQ(SetTitle(first, "Through a"), ft_setsuccess);
  EXPECT_EQ(Title(second), "Through a");
  EXPECT_EQ(SetTitle(second, "Through b and shorter"), ft_setsuccess);
  EXPECT_EQ(SetTitle(second, "b"), ft_setsuccess);  // the file shrinks: cut to the new size
  EXPECT_EQ(Title(first), "b");
  EXPECT_TRUE(ReadFileBytes(first) == ReadFileBytes(second));
  EXPECT_EQ(StatOf(first).st_ino, inode);
  EXPECT_EQ(StatOf(second).st_nlink, 2u);
  EXPECT_EQ(FolderEntries(dir_.path()), (std::vector<std::string>{"a.docx", "b.docx"}));
}

TEST_F(EditedFile, OwnerGroupAndSetIdBitsStayWhenRootEdits) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const std::string path = dir_.File("theirs.docx");
  ASSERT_TRUE(WriteDocx(path, TitleDocument("Before")));
  ASSERT_EQ(chown(path.c_str(), kNobody, kNoGroup), 0);
  ASSERT_EQ(chmod(path.c_str(), 06777), 0);
  EXPECT_EQ(SetTitle(path, "After"), ft_setsuccess);
  EXPECT_EQ(Title(path), "After");
  struct stat st = StatOf(path);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNoGroup);
  EXPECT_EQ(st.st_mode & 07777, 06777u);
}

TEST_F(EditedFile, SetIdBitsGoWhenTheEditorCannotGiveTheGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "a file of another user's (and dropping to that user) needs root";
  // nobody's own file in root's group, which nobody is no member of: the new
  // file can only be nobody's own group's, so it must not stay set-id.
  const std::string path = dir_.File("mine.docx");
  ASSERT_TRUE(WriteDocx(path, TitleDocument("Before")));
  ASSERT_EQ(chmod(dir_.path().c_str(), 0777), 0);
  ASSERT_EQ(chown(path.c_str(), kNobody, 0), 0);
  ASSERT_EQ(chmod(path.c_str(), 06777), 0);
  int code = ExitCodeWithin(20, [&] {
    if (setgroups(0, nullptr) != 0 || setgid(kNoGroup) != 0 || setuid(kNobody) != 0) return 10;
    return SetTitle(path, "After") == ft_setsuccess ? 0 : 11;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Title(path), "After");
  struct stat st = StatOf(path);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_mode & 07777, 0777u);
  EXPECT_EQ(FolderEntries(dir_.path()), std::vector<std::string>{"mine.docx"});
}

// The raw form of a POSIX access ACL as the kernel keeps it in the
// system.posix_acl_access attribute: a version, then tag, permissions, id.
std::string AccessAcl(uint32_t user) {
  struct Entry {
    uint16_t tag, permissions;
    uint32_t id;
  };
  const uint32_t none = 0xFFFFFFFF;
  const Entry entries[] = {{0x01, 6, none}, {0x02, 6, user}, {0x04, 4, none}, {0x10, 6, none}, {0x20, 4, none}};
  std::string raw(4, '\0');
  raw[0] = 2;  // version 2, little-endian
  for (const Entry& e : entries) raw.append(reinterpret_cast<const char*>(&e), sizeof e);
  return raw;
}

std::string Attribute(const std::string& path, const char* name) {
  char value[1024];
  ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
  return size < 0 ? "<none>" : std::string(value, static_cast<size_t>(size));
}

TEST_F(EditedFile, ExtendedAttributesAndTheAclStay) {
  const std::string path = dir_.File("a.docx");
  ASSERT_TRUE(WriteDocx(path, TitleDocument("Before")));
  const std::string comment = "kept by the edit";
  if (setxattr(path.c_str(), "user.comment", comment.data(), comment.size(), 0) != 0)
    GTEST_SKIP() << "this file system takes no user attributes (" << std::strerror(errno) << ")";
  const std::string acl = AccessAcl(12345);
  if (setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "this file system takes no ACLs (" << std::strerror(errno) << ")";
  const std::string aclBefore = Attribute(path, "system.posix_acl_access");

  EXPECT_EQ(SetTitle(path, "After"), ft_setsuccess);
  EXPECT_EQ(Title(path), "After");
  EXPECT_EQ(Attribute(path, "user.comment"), comment);
  EXPECT_EQ(Attribute(path, "system.posix_acl_access"), aclBefore);
  EXPECT_EQ(StatOf(path).st_mode & 0777, 0664u) << "the group bits show the ACL's mask";
}

TEST(FileIdentity, TellsEveryVersionOfAFileApart) {
  TempDir dir;
  const std::string path = dir.File("a.docx");
  ASSERT_TRUE(WriteFileBytes(path, "version one"));
  auto setTime = [&](long nanoseconds) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, nanoseconds}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
  };
  ASSERT_TRUE(setTime(100));
  FileIdentityRecord first;
  ASSERT_TRUE(GetFileIdentity(path, &first));
  FileIdentityRecord now;
  // Reading it, or changing its mode, is no new version.
  EXPECT_EQ(ReadFileBytes(path), "version one");
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  ASSERT_TRUE(GetFileIdentity(path, &now));
  EXPECT_TRUE(now == first);
  // One nanosecond later.
  ASSERT_TRUE(setTime(101));
  ASSERT_TRUE(GetFileIdentity(path, &now));
  EXPECT_TRUE(now != first);
  // Other bytes of another size at the same time.
  ASSERT_TRUE(WriteFileBytes(path, "version two, longer"));
  ASSERT_TRUE(setTime(100));
  ASSERT_TRUE(GetFileIdentity(path, &now));
  EXPECT_TRUE(now != first);
  // Another file of the same size and time in its place.
  const std::string other = dir.File("other");
  ASSERT_TRUE(WriteFileBytes(other, "version one"));
  ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);
  ASSERT_TRUE(setTime(100));
  ASSERT_TRUE(GetFileIdentity(path, &now));
  EXPECT_EQ(now.size, first.size);
  EXPECT_TRUE(now != first);
  EXPECT_FALSE(GetFileIdentity(dir.File("missing"), &now));
}

TEST_F(EditedFile, APipeNamedLikeADocumentIsRefusedWithoutWaiting) {
  const std::string path = dir_.File("x.docx");
  ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
  int code = ExitCodeWithin(10, [&] {
    auto start = std::chrono::steady_clock::now();
    char16_t value[256] = {};
    int read = ContentGetValueW(U16(path).c_str(), FIELD_TITLE, 0, value, sizeof value, 0);
    int set = SetTitle(path, "After");
    auto took = std::chrono::steady_clock::now() - start;
    if (read != ft_fieldempty) return 1;
    if (set != ft_fileerror) return 2;
    return took < std::chrono::seconds(1) ? 0 : 3;
  });
  EXPECT_EQ(code, 0) << "-1: the calls hung; 1: a value was read; 2: the edit did not fail; 3: slower than 1 s";
  EXPECT_EQ(FolderEntries(dir_.path()), std::vector<std::string>{"x.docx"});
}

TEST_F(EditedFile, APipeAtTheLogsPlaceDoesNotHoldACall) {
  fs::create_directory(logs_.File("quillet"));
  fs::permissions(logs_.File("quillet"), fs::perms::owner_all);
  ASSERT_EQ(mkfifo(DebugLogPath().c_str(), 0600), 0);
  const std::string path = dir_.File("a.docx");
  ASSERT_TRUE(WriteDocx(path, TitleDocument("Before")));
  int code =
      ExitCodeWithin(10, [&] { return SetTitle(path, "After") == ft_setsuccess && Title(path) == "After" ? 0 : 1; });
  EXPECT_EQ(code, 0) << "-1: a call hung on the log";
  EXPECT_EQ(fs::status(DebugLogPath()).type(), fs::file_type::fifo);
}

// The host's ini file and the language file are read on the host's thread
// too; the reader is asked directly, past any check of the path made before.
TEST_F(EditedFile, APipeInTheIniFilesPlaceGivesTheFallback) {
  const std::string path = dir_.File("wincmd.ini");
  ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
  int code = ExitCodeWithin(10, [&] {
    return ReadProfileString(path, u"Configuration", u"Language", u"fallback", 64) == u"fallback" ? 0 : 1;
  });
  EXPECT_EQ(code, 0) << "-1: the read hung on the pipe";
}

}  // namespace
