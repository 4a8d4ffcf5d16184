#include "quillet/file_walk.h"

#include <algorithm>
#include <filesystem>

#include "package/word_package_names.h"
#include "quillet/interruption.h"
#include "quillet/library.h"
#include "quillet/path_utf8.h"
#include "quillet/utf16.h"

namespace fs = std::filesystem;

namespace {

const char kNotUtf8[] = "the name is not UTF-8, so it cannot be passed to the plug-in";

// Folder entries are shown under the folder as the user wrote it.
std::string JoinShown(const std::string& folder, const fs::path& relative) {
  std::string tail = Utf8Of(relative);
  if (folder.empty()) return tail;
  char last = folder.back();
  if (last == '/' || last == '\\') return folder + tail;
#if defined(_WIN32)
  return folder + "\\" + tail;
#else
  return folder + "/" + tail;
#endif
}

std::string OpenReason(const std::error_code& ec) {
  if (ec == std::errc::permission_denied) return "permission denied";
  return ec.message();
}

/// One folder named on the command line, walked.
struct FolderWalk {
  const WalkOptions& options;
  std::string top;                                          // as the user wrote it
  std::vector<std::pair<std::string, DocumentFile>> found;  // sort key, document
  std::vector<PathProblem>* problems;

  void Problem(const fs::path& relative, const std::string& reason, bool skipped = false) {
    problems->push_back({relative.empty() ? top : JoinShown(top, relative), reason, false, skipped});
  }

  void AddDocument(const fs::path& native, const fs::path& relative) {
    const std::string full = FullPath(Utf8Of(native));
    if (!HasUtf16Form(full)) return Problem(relative, kNotUtf8);
    DocumentFile document;
    document.shownPath = JoinShown(top, relative);
    document.fullPath = full;
    document.stampKnown = ReadFileStamp(full, &document.stamp);
    // Sorted by the relative path in generic form, so that the order is
    // the same on every system.
    auto key = relative.generic_u8string();
    found.push_back({std::string(key.begin(), key.end()), std::move(document)});
  }

  // `ancestors` are the folders from the top down to this one, so that a
  // followed link back into one of them is seen before it loops.
  void Walk(const fs::path& folder, const fs::path& relative, std::vector<FileStamp>* ancestors) {
    if (Interrupted()) return;
    FileStamp identity;
    if (ReadFileStamp(Utf8Of(folder), &identity)) {
      for (const FileStamp& above : *ancestors) {
        if (IsSameFile(above, identity)) {
          return Problem(relative, "a symbolic link back to a folder it is in, not followed (a loop)", true);
        }
      }
    }
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return Problem(relative, "cannot be read: " + OpenReason(ec));
    // Entries in name order, so that messages come in the same order on
    // every run.
    std::vector<fs::directory_entry> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      entries.push_back(*it);
    }
    if (ec) Problem(relative, "cannot be read completely: " + OpenReason(ec));
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });

    ancestors->push_back(identity);
    for (const fs::directory_entry& entry : entries) {
      const fs::path name = entry.path().filename();
      const fs::path below = relative.empty() ? name : relative / name;
      const bool document = IsWordPackageName(Utf8Of(name));
      std::error_code linkError;
      const fs::file_status link = entry.symlink_status(linkError);
      if (linkError) {
        Problem(below, "cannot be read: " + OpenReason(linkError));
        continue;
      }
      std::error_code targetError;
      const fs::file_status target = fs::status(entry.path(), targetError);
      const bool folderTarget = !targetError && fs::is_directory(target);
      if (fs::is_symlink(link)) {
        if (!options.followLinks) {
          // A link to anything that may be or hold a document is named, so
          // that nothing is passed over without a word.
          if (folderTarget) {
            Problem(below, "a symbolic link to a folder, not followed (use --follow-links)", true);
          } else if (document) {
            Problem(below, "a symbolic link, not followed (use --follow-links)", true);
          }
          continue;
        }
        if (targetError) {
          if (targetError == std::errc::too_many_symbolic_link_levels) {
            Problem(below, "a loop of symbolic links");
          } else if (document) {
            Problem(below, targetError == std::errc::no_such_file_or_directory
                               ? "a symbolic link to nothing"
                               : "cannot be opened: " + OpenReason(targetError));
          }
          continue;
        }
      }
      if (folderTarget) {
        Walk(entry.path(), below, ancestors);
      } else if (document && !targetError && fs::is_regular_file(target)) {
        AddDocument(entry.path(), below);
      }
    }
    ancestors->pop_back();
  }
};

}  // namespace

std::string FullPath(const std::string& path) {
  // The system's own answer: after a link, ".." leads to the link target's
  // parent, which a lexical clean-up would get wrong.
  const std::string resolved = ResolvedFilePath(path);
  if (!resolved.empty()) return resolved;
  std::error_code ec;
  fs::path full = fs::absolute(fs::u8path(path), ec);
  if (ec) return path;
  return Utf8Of(full);
}

bool HasUtf16Form(const std::string& path) { return Utf16ToUtf8(Utf8ToUtf16(path)) == path; }

void CollectDocuments(const std::vector<std::string>& paths, const WalkOptions& options,
                      std::vector<DocumentFile>* documents, std::vector<PathProblem>* problems) {
  for (const std::string& path : paths) {
    if (Interrupted()) return;
    std::error_code ec;
    fs::path native = fs::u8path(path);
    fs::file_status status = fs::status(native, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
      // A folder on the way that may not be entered, a loop of links: the
      // file may well be there.
      problems->push_back({path, "cannot be opened: " + OpenReason(ec)});
      continue;
    }
    if (ec || !fs::exists(status)) {
      std::error_code linkError;
      const bool link = fs::is_symlink(fs::symlink_status(native, linkError));
      problems->push_back({path, link ? "a symbolic link to nothing" : "no such file"});
      continue;
    }
    if (!fs::is_directory(status)) {
      if (!IsWordPackageName(path)) {
        // The plug-in answers nothing for other names; say why instead of
        // showing a row of empty fields.
        problems->push_back({path, std::string("not a Word document (") + kWordPackageExtensions + ")"});
        continue;
      }
      std::string full = FullPath(path);
      if (!HasUtf16Form(full)) {
        problems->push_back({path, kNotUtf8});
        continue;
      }
      DocumentFile document;
      document.shownPath = path;
      document.fullPath = full;
      document.stampKnown = ReadFileStamp(full, &document.stamp);
      documents->push_back(std::move(document));
      continue;
    }
    if (!options.recursive) {
      problems->push_back({path, "is a folder (use -r for the documents in it)", true});
      continue;
    }
    FolderWalk walk{options, path, {}, problems};
    std::vector<FileStamp> ancestors;
    walk.Walk(native, fs::path(), &ancestors);
    std::sort(walk.found.begin(), walk.found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& entry : walk.found) documents->push_back(std::move(entry.second));
  }
}
