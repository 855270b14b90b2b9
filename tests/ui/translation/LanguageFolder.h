#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "ui/translation/Translation.h"

// A folder of language files written by a test, and the translation system
// built on it.
class TLanguageFolder {
 public:
  // Writes "<fileName>" with the lines, ended by CR LF.
  void Write(const std::string& fileName, const std::vector<std::string>& lines) const {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    testsupport::WriteFile(folder_ / fileName, text);
  }

  std::string Path(const std::string& fileName) const { return folder_ / fileName; }

  // The translation system over this folder with the language set.
  std::unique_ptr<tTranslation> Translation(const std::string& code) const {
    auto translation = std::make_unique<tTranslation>(std::vector<std::string>{folder_.Path()});
    translation->SetLanguage(code);
    return translation;
  }

 private:
  testsupport::TempDir folder_;
};
