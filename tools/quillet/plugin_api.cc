#include "quillet/plugin_api.h"

namespace {

template <typename Function>
void Resolve(const PluginLibrary& library, const char* name, bool needed, Function* slot,
             std::vector<std::string>* missing) {
  *slot = reinterpret_cast<Function>(FindLibraryExport(library, name));
  if (!*slot && needed) missing->push_back(name);
}

}  // namespace

std::vector<std::string> ResolvePluginApi(const PluginLibrary& library, unsigned needs, PluginApi* api) {
  std::vector<std::string> missing;
  Resolve(library, "ContentGetSupportedField", (needs & kNeedCatalogue) != 0, &api->getSupportedField, &missing);
  Resolve(library, "ContentGetSupportedFieldFlags", (needs & kNeedFlags) != 0, &api->getSupportedFieldFlags, &missing);
  Resolve(library, "ContentGetValueW", (needs & kNeedValues) != 0, &api->getValueW, &missing);
  Resolve(library, "ContentSetValueW", (needs & kNeedSetValues) != 0, &api->setValueW, &missing);
  Resolve(library, "ContentPluginUnloading", false, &api->pluginUnloading, &missing);
  return missing;
}

std::string DefaultPluginPath() {
#if defined(_WIN64)
  const char* name = "Quillet.wdx64";
#else
  const char* name = "Quillet.wdx";
#endif
#if defined(_WIN32)
  const char* separator = "\\";
#else
  const char* separator = "/";
#endif
  std::string folder = ExecutableFolder();
  return folder.empty() ? name : folder + separator + name;
}
