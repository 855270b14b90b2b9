/*
 * Passes compression settings to a 7-Zip writing handler. ApplyCompressionProperties asks the
 * writer for ISetProperties and fills a TPropertyList. The list's parallel name and value arrays
 * are handed to SetProperties in one call. The list clears its values only when it goes out of
 * scope, after that call.
 */
#include "engines/sevenzip/CompressionProperties.h"

#include <vector>

#include "engines/sevenzip/ComObject.h"
#include "engines/sevenzip/PropVariant.h"

using namespace lib7z;

namespace {

// Names and values for one SetProperties call; frees the texts it made.
class TPropertyList {
 public:
  TPropertyList() = default;
  // Not copyable, so no value is ever cleared twice.
  TPropertyList(const TPropertyList&) = delete;
  TPropertyList& operator=(const TPropertyList&) = delete;
  ~TPropertyList() {
    for (PROPVARIANT& value : values_) ClearValue(value);
  }

  void AddNumber(const wchar_t* name, std::uint32_t number) { SetUInt32(Add(name), number); }
  void AddSwitch(const wchar_t* name, bool on) { SetText(Add(name), on ? "on" : "off"); }

  const wchar_t* const* Names() const { return names_.data(); }
  const PROPVARIANT* Values() const { return values_.data(); }
  std::uint32_t Count() const { return static_cast<std::uint32_t>(names_.size()); }

 private:
  // Names are kept as pointers only, so they must outlive the list, as the wide literals used here
  // do.
  PROPVARIANT& Add(const wchar_t* name) {
    names_.push_back(name);
    return values_.emplace_back(PROPVARIANT{});
  }

  std::vector<const wchar_t*> names_;
  std::vector<PROPVARIANT> values_;
};

}  // namespace

void ApplyCompressionProperties(IOutArchive& writer, const TCompressionSettings& settings) {
  // Wrapping the caller's writer adds a reference that is released on return; without
  // ISetProperties nothing is set.
  const auto properties = TComPtr<IOutArchive>(&writer).Query<ISetProperties>();
  if (!properties) return;
  TPropertyList list;
  list.AddNumber(L"X", settings.level);
  list.AddSwitch(L"s", settings.solid);
  // "d" is named only when a size is set, otherwise the level's default stays; "he" is named only
  // to turn it on.
  if (settings.dictionary != 0) list.AddNumber(L"d", settings.dictionary);
  if (settings.encryptHeaders) list.AddSwitch(L"he", true);
  properties->SetProperties(list.Names(), list.Values(), list.Count());
}
