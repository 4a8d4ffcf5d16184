// Texts of the plug-in's own in the host's language, from Quillet.lng.
#pragma once

#include <string>

/// Path of the language file beside the module (UTF-8); "" when unknown.
std::string GetPluginLngPath();

/// The language file path for a module path: cut at the last full stop, + ".lng".
std::string LngPathForModule(const std::string& modulePath);

/// English UTF-8 key to the text in the host's language (or the key).
std::string TranslatePluginText(const std::string& key);

/// The dialog texts, for the language the host passes with an edit request.
std::u16string TranslateDialogText(const std::string& language, const char16_t* text);
