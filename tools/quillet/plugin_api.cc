/*
 * Looks up the plug-in's exports by name into the function pointers of PluginApi, listing the
 * needed ones the library lacks, and gives the file name and default locations of the plug-in
 * library.
 */
#include "quillet/plugin_api.h"

#include <filesystem>

namespace {

template <typename Function>
void Resolve(const PluginLibrary& library, const char* name, bool needed, Function* slot,
             std::vector<std::string>* missing) {
  *slot = reinterpret_cast<Function>(FindLibraryExport(library, name));
  // An export that is absent but not needed stays null without being listed, so its pointer must
  // be checked before a call.
  if (!*slot && needed) missing->push_back(name);
}

}  // namespace

std::vector<std::string> ResolvePluginApi(const PluginLibrary& library, unsigned needs, PluginApi* api) {
  std::vector<std::string> missing;
  Resolve(library, "ContentGetSupportedField", (needs & kNeedCatalogue) != 0, &api->getSupportedField, &missing);
  Resolve(library, "ContentGetSupportedFieldFlags", (needs & kNeedFlags) != 0, &api->getSupportedFieldFlags, &missing);
  Resolve(library, "ContentGetValueW", (needs & kNeedValues) != 0, &api->getValueW, &missing);
  Resolve(library, "ContentSetValueW", (needs & kNeedSetValues) != 0, &api->setValueW, &missing);
  Resolve(library, "QuilletSetValuesW", (needs & kNeedSeveralChanges) != 0, &api->setValuesW, &missing);
  Resolve(library, "QuilletInspectW", (needs & kNeedInspect) != 0, &api->inspectW, &missing);
  Resolve(library, "QuilletScrubW", (needs & kNeedScrub) != 0, &api->scrubW, &missing);
  // The unloading notice is never needed, so its absence is never reported.
  Resolve(library, "ContentPluginUnloading", false, &api->pluginUnloading, &missing);
  return missing;
}

std::string PluginFileName() {
#if defined(_WIN64)
  // Only 64-bit Windows builds take the .wdx64 name; every other build uses .wdx.
  return "Quillet.wdx64";
#else
  return "Quillet.wdx";
#endif
}

std::vector<std::string> DefaultPluginPaths() {
  const std::string name = PluginFileName();
  const std::string folder = ExecutableFolder();
  // Never a bare name: the loader would take it from the current folder,
  // where anyone who can write there could have put a library of that name.
  if (folder.empty()) return {};
  const std::filesystem::path here = std::filesystem::u8path(folder);
  // lexically_normal folds the ".." without touching the disk, so a folder /opt/q/bin gives
  // /opt/q/lib/quillet/Quillet.wdx.
  const std::filesystem::path installed = (here / ".." / "lib" / "quillet" / name).lexically_normal();
  // The copy beside the executable comes first, ahead of the install layout.
  return {(here / name).u8string(), installed.u8string()};
}
