#pragma once

#include <QTranslator>
#include <span>
#include <string_view>

// The titles and button texts of the standard message boxes, and the
// language's region word "Area", translated as texts of no window.
struct TStandardText {
  std::string_view Key;
  std::string_view BuiltIn;
};

inline constexpr std::string_view kAreaKey = "Area";

std::span<const TStandardText> StandardTexts();
// The position of a key in StandardTexts(); the key must be one of them.
std::size_t StandardTextIndex(std::string_view key);

// Hands Qt the current language's button texts for the buttons of every
// standard dialog (message boxes, input dialogs, button boxes).
class tStandardButtonTranslator : public QTranslator {
 public:
  using QTranslator::QTranslator;

  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override;
  bool isEmpty() const override { return false; }
};
