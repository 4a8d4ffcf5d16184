// What an edit keeps of the file it changes on POSIX: links stay links, all
// hard links see the change, owner, group, set-id bits, extended attributes,
// ACLs and inode flags survive and nothing the folder would give a new file
// is added; what a new file cannot carry keeps the document in its own file;
// and a pipe where a document or the log should be never holds a call.
// Everything goes through the exports as a host calls them.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "analysis/document_cache.h"
#include "contract/exports.h"
#include "contract/host_interface.h"
#include "platform/platform.h"
#include "plugin/field_catalogue.h"
#include "support/docx_fixture.h"
#include "support/host_fields.h"
#include "support/host_test_support.h"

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
  // nobody's own file in root's group, which nobody is no member of: a new
  // file could only be nobody's own group's, so the document is changed in
  // its own file, and the system drops the set-id bits when nobody writes.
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
  EXPECT_EQ(st.st_gid, 0u);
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

// A folder's default ACL as the kernel keeps it (system.posix_acl_default):
// every new file in it gets an access ACL naming `user`.
std::string DefaultAcl(uint32_t user) {
  struct Entry {
    uint16_t tag, permissions;
    uint32_t id;
  };
  const uint32_t none = 0xFFFFFFFF;
  const Entry entries[] = {{0x01, 7, none}, {0x02, 7, user}, {0x04, 5, none}, {0x10, 7, none}, {0x20, 5, none}};
  std::string raw(4, '\0');
  raw[0] = 2;
  for (const Entry& e : entries) raw.append(reinterpret_cast<const char*>(&e), sizeof e);
  return raw;
}

// Every extended attribute of a file this process may see, with its value.
std::map<std::string, std::string> Attributes(const std::string& path) {
  std::map<std::string, std::string> attributes;
  char names[4096];
  ssize_t size = listxattr(path.c_str(), names, sizeof names);
  for (ssize_t at = 0; at < size;) {
    const std::string name(names + at);
    attributes[name] = Attribute(path, name.c_str());
    at += static_cast<ssize_t>(name.size()) + 1;
  }
  return attributes;
}

TEST_F(EditedFile, NoAclOfTheFolderReachesTheDocument) {
  struct Case {
    const char* what;
    bool ownAcl;
  } cases[] = {{"a document without an ACL", false}, {"a document with an ACL of its own", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir_.File(c.ownAcl ? "own" : "none");
    fs::create_directory(folder);
    const std::string path = folder + "/a.docx";
    ASSERT_TRUE(WriteDocx(path, TitleDocument("Before")));
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const std::string acl = AccessAcl(12345);
    if (c.ownAcl && setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
      GTEST_SKIP() << "this file system takes no ACLs (" << std::strerror(errno) << ")";
    // Set after the document was made: only new files get it.
    const std::string inherited = DefaultAcl(kNobody);
    if (setxattr(folder.c_str(), "system.posix_acl_default", inherited.data(), inherited.size(), 0) != 0)
      GTEST_SKIP() << "this file system takes no default ACLs (" << std::strerror(errno) << ")";
    const std::map<std::string, std::string> before = Attributes(path);
    const mode_t mode = StatOf(path).st_mode & 07777;
    ASSERT_EQ(before.count("system.posix_acl_access"), c.ownAcl ? 1u : 0u);

    EXPECT_EQ(SetTitle(path, "After"), ft_setsuccess);
    EXPECT_EQ(Title(path), "After");
    EXPECT_EQ(Attributes(path), before) << "the folder's default ACL reached the document";
    EXPECT_EQ(StatOf(path).st_mode & 07777, mode);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"a.docx"});
  }
}

TEST_F(EditedFile, TrustedAttributesStayWhenRootEdits) {
  if (geteuid() != 0) GTEST_SKIP() << "trusted attributes are root's";
  const std::string path = dir_.File("a.docx");
  ASSERT_TRUE(WriteDocx(path, TitleDocument("Before")));
  const std::string value = "root's note";
  if (setxattr(path.c_str(), "trusted.quillet", value.data(), value.size(), 0) != 0)
    GTEST_SKIP() << "this file system takes no trusted attributes (" << std::strerror(errno) << ")";
  const std::map<std::string, std::string> before = Attributes(path);
  EXPECT_EQ(SetTitle(path, "After"), ft_setsuccess);
  EXPECT_EQ(Attributes(path), before);
  EXPECT_EQ(Attribute(path, "trusted.quillet"), value);
}

// The inode flags chattr shows; -1 where the file system keeps none.
int InodeFlags(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  int flags = 0;
  bool ok = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (fd >= 0) close(fd);
  return ok ? flags : -1;
}

bool SetInodeFlags(const std::string& path, int wanted, int mask) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  int flags = 0;
  bool ok = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = (flags & ~mask) | wanted;
  ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  if (fd >= 0) close(fd);
  return ok;
}

TEST_F(EditedFile, InodeFlagsStayAndTheFoldersAreNotPassedOn) {
  // No dump, no access times (chattr +d +A): flags a user sets, and ones a
  // folder passes to every new file in it on ext4.
  const int chosen = FS_NODUMP_FL | FS_NOATIME_FL;
  struct Case {
    const char* what;
    int document;
    int folder;
  } cases[] = {{"the document's own +d +A", chosen, 0}, {"the folder's +d +A, the document without", 0, chosen}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir_.File(c.document ? "own" : "folders");
    fs::create_directory(folder);
    const std::string path = folder + "/a.docx";
    ASSERT_TRUE(WriteDocx(path, TitleDocument("Before")));
    if (!SetInodeFlags(path, c.document, chosen) || !SetInodeFlags(folder, c.folder, chosen))
      GTEST_SKIP() << "this file system keeps no such inode flags (" << std::strerror(errno) << ")";
    ASSERT_EQ(InodeFlags(path) & chosen, c.document);
    EXPECT_EQ(SetTitle(path, "After"), ft_setsuccess);
    EXPECT_EQ(Title(path), "After");
    EXPECT_EQ(InodeFlags(path) & chosen, c.document);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"a.docx"});
    SetInodeFlags(folder, 0, chosen);
  }
}

TEST_F(EditedFile, WhatANewFileCannotCarryKeepsTheDocumentInItsOwnFile) {
  if (geteuid() != 0) GTEST_SKIP() << "documents of other users (and dropping to a user) need root";
  // The editor: nobody, with a group of its own besides nogroup.
  const gid_t editorsGroup = 4242;
  struct Case {
    const char* what;
    uid_t owner;
    gid_t group;
    mode_t mode;
    const char* attribute;  // set by root beforehand
    bool changed;
  } cases[] = {
      {"root's document, writable for a group of the editor's", 0, editorsGroup, 0664, nullptr, true},
      {"the editor's own document with a label only root may set", kNobody, kNoGroup, 0644, "security.quillet", true},
      {"root's document the editor may not write", 0, 0, 0644, nullptr, false},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder everyone may write: a new file could take the document's place.
    const std::string folder = dir_.File("case" + std::to_string(number++));
    fs::create_directory(folder);
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    const std::string path = folder + "/a.docx";
    ASSERT_TRUE(WriteDocx(path, TitleDocument("Before")));
    ASSERT_EQ(chown(path.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    if (c.attribute && setxattr(path.c_str(), c.attribute, "label", 5, 0) != 0) {
      std::cout << "[ SKIPPED  ] " << c.what << ": this file system takes no " << c.attribute << "\n";
      continue;
    }
    const struct stat before = StatOf(path);
    const std::map<std::string, std::string> attributes = Attributes(path);
    const std::string bytes = ReadFileBytes(path);

    int code = ExitCodeWithin(20, [&] {
      if (setgroups(1, &editorsGroup) != 0 || setgid(kNoGroup) != 0 || setuid(kNobody) != 0) return 10;
      int result = SetTitle(path, "After");
      return result == ft_setsuccess ? 0 : result == ft_fileerror ? 11 : 12;
    });
    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(Attributes(path), attributes);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"a.docx"});
    if (c.changed) {
      EXPECT_EQ(code, 0) << "10: could not become nobody; 11: the edit failed";
      EXPECT_EQ(Title(path), "After");
    } else {
      EXPECT_EQ(code, 11) << "10: could not become nobody; 0: the edit succeeded";
      EXPECT_TRUE(ReadFileBytes(path) == bytes);
    }
  }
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
