/*
 * Holds the keys and built-in texts of the standard message-box texts and the region word, and
 * answers Qt's requests for standard button texts from the current translation. The table's order
 * is the order of tTranslation's translated copies, which StandardTextIndex finds by key.
 */
#include "ui/translation/StandardTexts.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "ui/translation/Translation.h"

namespace {

// An entry's position is its index into tTranslation's translated copies, which are filled from
// this same table.
constexpr TStandardText kStandardTexts[] = {
    {"MsgDlg.Warning", "Предупреждение"},
    {"MsgDlg.Error", "Грешка"},
    {"MsgDlg.Information", "Информация"},
    {"MsgDlg.Confirm", "Потвърждение"},
    {"MsgDlg.Yes", "&Да"},
    {"MsgDlg.No", "&Не"},
    {"MsgDlg.OK", "OK"},
    {"MsgDlg.Cancel", "Отказ"},
    {"MsgDlg.Help", "&Помощ"},
    {"MsgDlg.Abort", "&Прекратяване"},
    {"MsgDlg.Retry", "&Повторен опит"},
    {"MsgDlg.Ignore", "&Игнориране"},
    {"MsgDlg.All", "&Всички"},
    {"MsgDlg.NoToAll", "Н&е на всички"},
    {"MsgDlg.YesToAll", "Да на вси&чки"},
    {kAreaKey, "bg"},
};

// The button texts Qt's platform themes ask their translators for.
constexpr struct {
  // The source text as Qt asks for it; several spellings, such as "OK" and "&OK", share one key.
  std::string_view qtText;
  std::string_view key;
} kQtButtonTexts[] = {
    {"OK", "MsgDlg.OK"},          {"&OK", "MsgDlg.OK"},           {"Cancel", "MsgDlg.Cancel"},
    {"&Cancel", "MsgDlg.Cancel"}, {"&Yes", "MsgDlg.Yes"},         {"&No", "MsgDlg.No"},
    {"Help", "MsgDlg.Help"},      {"Abort", "MsgDlg.Abort"},      {"Retry", "MsgDlg.Retry"},
    {"Ignore", "MsgDlg.Ignore"},  {"N&o to All", "MsgDlg.NoToAll"}, {"Yes to &All", "MsgDlg.YesToAll"},
};

}  // namespace

std::span<const TStandardText> StandardTexts() { return kStandardTexts; }

std::size_t StandardTextIndex(std::string_view key) {
  const auto* text = std::find_if(std::begin(kStandardTexts), std::end(kStandardTexts),
                                  [key](const TStandardText& candidate) { return candidate.Key == key; });
  // A key that is not in the table gives the table's size.
  return static_cast<std::size_t>(text - std::begin(kStandardTexts));
}

QString tStandardButtonTranslator::translate(const char* context, const char* sourceText, const char*, int) const {
  const tTranslation* translation = tTranslation::Current();
  if (translation == nullptr || context == nullptr || sourceText == nullptr) return {};
  const std::string_view theme(context);
  // Only these two contexts are answered. An empty string tells Qt the text is not translated
  // here, so other translators or the source text take over.
  if (theme != "QPlatformTheme" && theme != "QGnomeTheme") return {};
  for (const auto& button : kQtButtonTexts) {
    // For example, ("QPlatformTheme", "&Yes") gives the current MsgDlg.Yes text.
    if (button.qtText == sourceText) return QString::fromStdString(translation->StandardText(button.key));
  }
  return {};
}
