#include "quillet/file_walk.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "package/word_package_names.h"
#include "quillet/utf16.h"

namespace fs = std::filesystem;

namespace {

const char kNotUtf8[] = "the name is not UTF-8, so it cannot be passed to the plug-in";

std::string Utf8Of(const fs::path& path) {
  auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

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

}  // namespace

std::string FullPath(const std::string& path) {
  std::error_code ec;
  fs::path full = fs::absolute(fs::u8path(path), ec);
  if (ec) return path;
  return Utf8Of(full.lexically_normal());
}

bool HasUtf16Form(const std::string& path) { return Utf16ToUtf8(Utf8ToUtf16(path)) == path; }

void CollectDocuments(const std::vector<std::string>& paths, bool recursive, std::vector<DocumentFile>* documents,
                      std::vector<PathProblem>* problems) {
  for (const std::string& path : paths) {
    std::error_code ec;
    fs::path native = fs::u8path(path);
    fs::file_status status = fs::status(native, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
      // A folder on the way that may not be entered, a loop of links: the
      // file may well be there.
      problems->push_back({path, ec == std::errc::permission_denied ? "cannot be opened: permission denied"
                                                                    : "cannot be opened: " + ec.message()});
      continue;
    }
    if (ec || !fs::exists(status)) {
      problems->push_back({path, "no such file"});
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
      documents->push_back({path, full});
      continue;
    }
    if (!recursive) {
      problems->push_back({path, "is a folder (use -r for the documents in it)", true});
      continue;
    }
    std::vector<std::pair<std::string, DocumentFile>> found;
    fs::recursive_directory_iterator it(native, fs::directory_options::skip_permission_denied, ec);
    if (ec) {
      problems->push_back({path, "cannot be read"});
      continue;
    }
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::error_code typeError;
      if (!it->is_regular_file(typeError)) continue;
      std::string name = Utf8Of(it->path().filename());
      if (!IsWordPackageName(name)) continue;
      fs::path relative = it->path().lexically_relative(native);
      std::string full = FullPath(Utf8Of(it->path()));
      if (!HasUtf16Form(full)) {
        problems->push_back({JoinShown(path, relative), kNotUtf8});
        continue;
      }
      // Sorted by the relative path in generic form, so that the order is
      // the same on every system.
      auto key = relative.generic_u8string();
      found.push_back({std::string(key.begin(), key.end()), {JoinShown(path, relative), full}});
    }
    if (ec) problems->push_back({path, "cannot be read completely"});
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& entry : found) documents->push_back(std::move(entry.second));
  }
}
