// Field 23 in the host's language, end to end: the host's default parameters
// name its configuration, which names a language, which the shipped language
// file beside the module translates.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "analysis/document_cache.h"
#include "contract/exports.h"
#include "host/translation.h"
#include "plugin/field_catalogue.h"
#include "support/docx_fixture.h"
#include "support/host_test_support.h"

namespace {

class TranslatedValues : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string built;
    if (!GetEnvironmentValue("QUILLET_BUILD_DIR", &built) || !FileExists(built + "/Quillet.lng")) {
      GTEST_SKIP() << "the built language file is needed (run through ctest)";
    }
    // This test program stands in for the plug-in module.
    ASSERT_TRUE(WriteFileBytes(lng_, ReadFileBytes(built + "/Quillet.lng")));
    ASSERT_TRUE(
        WriteDocx(document_, DocxWith({{"word/settings.xml", SettingsXml("<w:documentProtection w:edit=\"readOnly\" "
                                                                         "w:enforcement=\"1\"/>")}})));
  }
  void TearDown() override {
    std::remove(lng_.c_str());
    ClearDocumentCache();
  }

  // The host announces its plug-in configuration; its main configuration,
  // beside it, names the language.
  void HostSpeaks(const std::string& languageFile) {
    ASSERT_TRUE(WriteFileBytes(dir_.File("wincmd.ini"), "[Configuration]\r\nLanguageIni=" + languageFile + "\r\n"));
    ASSERT_TRUE(WriteFileBytes(dir_.File("contplug.ini"), "[Quillet]\r\n"));
    ContentDefaultParamStruct params = {};
    params.size = sizeof params;
    std::string contplug = dir_.File("contplug.ini");
    ASSERT_LT(contplug.size(), sizeof params.DefaultIniName);
    contplug.copy(params.DefaultIniName, contplug.size());
    ContentSetDefaultParams(&params);
    ContentSendStateInformationW(contst_readnewdir, nullptr);
  }

  std::u16string Protection() {
    char16_t value[128] = {};
    EXPECT_EQ(ContentGetValueW(U16(document_).c_str(), FIELD_DOCUMENT_PROTECTION, 0, value, sizeof value, 0),
              ft_stringw);
    return value;
  }

  host_test::ScopedHostSettings settings_;
  host_test::ScopedEnv appdata_{"APPDATA", nullptr};
  host_test::ScopedEnv localAppdata_{"LOCALAPPDATA", nullptr};
  TempDir dir_;
  std::string lng_ = GetPluginLngPath();
  std::string document_ = dir_.File("protected.docx");
};

TEST_F(TranslatedValues, ProtectionComesBackInTheHostLanguage) {
  HostSpeaks("LANG_DEU.LNG");
  EXPECT_EQ(Protection(), u"Schreibgesch\u00FCtzt");
  HostSpeaks("Language\\wcmd_rus.lng");
  EXPECT_EQ(Protection(), u"\u0422\u043E\u043B\u044C\u043A\u043E \u0447\u0442\u0435\u043D\u0438\u0435");
  HostSpeaks("LANG_ENU.LNG");
  EXPECT_EQ(Protection(), u"Read-only");
}

}  // namespace
