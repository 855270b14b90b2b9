/*
 * Collects an open archive's faults into one English text. ArchiveFaults first asks the reader for
 * the error and warning flag words, turning each set flag into its kFaultTexts entry through
 * AppendFlags. It then asks for the error and warning texts. Append joins them with "; " and drops
 * repeats, so a text already given by a flag is not listed twice. A property the reader does not
 * return with S_OK is skipped.
 */
#include "engines/sevenzip/ArchiveFaults.h"

#include <array>
#include <utility>

#include "engines/sevenzip/PropVariant.h"

using namespace lib7z;

namespace {

// In the words of 7-Zip's own tools, which a user may search for.
constexpr std::array<std::pair<std::uint32_t, const char*>, 11> kFaultTexts = {{
    {kFaultIsNotArchive, "it is not an archive (Is not archive)"},
    {kFaultHeadersError, "its headers are damaged (Headers Error)"},
    {kFaultEncryptedHeadersError, "its encrypted headers are damaged or the password is wrong (Headers Error in encrypted archive)"},
    {kFaultUnavailableStart, "its start is missing (Unavailable start of archive)"},
    {kFaultUnconfirmedStart, "its start is unconfirmed (Unconfirmed start of archive)"},
    {kFaultUnexpectedEnd, "it ends too early (Unexpected end of archive)"},
    {kFaultDataAfterEnd, "there are data after its end (There are data after the end of archive)"},
    {kFaultUnsupportedMethod, "it uses a method that is not supported (Unsupported method)"},
    {kFaultUnsupportedFeature, "it uses a feature that is not supported (Unsupported feature)"},
    {kFaultDataError, "its data are damaged (Data Error)"},
    {kFaultCrcError, "a CRC does not match (CRC Failed)"},
}};

void Append(std::string& faults, const std::string& fault) {
  // The repeat check is a substring search: a fault already contained in the text so far, even
  // inside a longer entry, is not added again.
  if (fault.empty() || faults.find(fault) != std::string::npos) return;
  if (!faults.empty()) faults += "; ";
  faults += fault;
}

void AppendFlags(std::string& faults, std::uint32_t flags) {
  for (const auto& [flag, text] : kFaultTexts) {
    if ((flags & flag) != 0) Append(faults, text);
  }
  // The mask keeps only the bits above kFaultCrcError's bit; they are reported together as one
  // decimal number.
  const std::uint32_t unknown = flags & ~((kFaultCrcError << 1) - 1);
  if (unknown != 0) Append(faults, "faults " + std::to_string(unknown) + " that this program does not know");
}

}  // namespace

std::string ArchiveFaults(IInArchive& reader) {
  std::string faults;
  // Flags come before texts, so the fixed wordings lead and a library text equal to one of them is
  // dropped.
  for (const PROPID id : {kpidErrorFlags, kpidWarningFlags}) {
    TPropVariant flags;
    if (reader.GetArchiveProperty(id, flags.Out()) == S_OK) AppendFlags(faults, static_cast<std::uint32_t>(flags.AsUnsigned()));
  }
  for (const PROPID id : {kpidError, kpidWarning}) {
    TPropVariant text;
    if (reader.GetArchiveProperty(id, text.Out()) == S_OK) Append(faults, text.AsText());
  }
  return faults;
}
