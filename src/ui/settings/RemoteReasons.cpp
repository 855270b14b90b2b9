/*
 * Turns English failure phrases in a connection reason into entries of a reason table.
 * BuiltInReasonText builds the default table from the second column of kPhrases in the same order,
 * so entry i of any table replaces phrase i. TranslateRemoteReason tries the phrases longest
 * first, and replaces only matches that stand as whole words in text not yet translated. A
 * per-character mask tracks which characters are already translated.
 */
#include "ui/settings/RemoteReasons.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <string_view>

namespace {

// The phrases, each with its built-in translation; the table keeps this order.
constexpr std::pair<std::string_view, std::string_view> kPhrases[] = {
    // What the clients say.
    {"no answer from the server within", "сървърът не отговори за"},
    {"no data from the server within", "сървърът не изпрати данни за"},
    {"the server refused the log-in of", "сървърът не пусна потребителя"},
    {"cannot store the host key in", "ключът на сървъра не може да бъде записан в"},
    {"the server showed no host key", "сървърът не показа ключ"},
    {"cannot check the host key", "ключът на сървъра не може да бъде проверен"},
    {"cannot read the host key", "ключът на сървъра не може да бъде прочетен"},
    {"the connection is refused", "връзката е отказана"},
    {"the host key of", "ключът на сървъра"},
    {"is not trusted", "не е приет"},
    {"has changed", "е сменен"},
    {"shown now", "показан сега"},
    {"stored", "запомнен"},
    {"not a valid host name", "неправилно име на сървър"},
    {"cannot start SFTP", "SFTP не тръгва"},
    {"cannot connect to", "няма връзка с"},
    {"cannot connect", "няма връзка"},
    {"cannot log in", "влизането не е възможно"},
    {"cannot find", "не е намерен"},
    {"cannot list", "не може да бъде прегледана папката"},
    {"cannot open", "не може да бъде отворена папката"},
    {"not connected", "няма връзка"},
    {"out of memory", "няма достатъчно памет"},
    // What the system and the libraries say most often.
    {"Connection refused", "връзката е отказана"},
    {"Connection timed out", "времето за свързване изтече"},
    {"Connection reset by peer", "сървърът прекъсна връзката"},
    {"No route to host", "няма път до сървъра"},
    {"Network is unreachable", "мрежата е недостъпна"},
    {"Name or service not known", "непознато име"},
    {"Temporary failure in name resolution", "името не може да бъде потърсено сега"},
    {"Couldn't connect to server", "няма връзка със сървъра"},
    {"Could not resolve host", "не е намерен сървърът"},
    {"Failed to connect to", "няма връзка с"},
    {"Access denied", "достъпът е отказан"},
    {"Login denied", "влизането е отказано"},
    {"Timeout was reached", "времето изтече"},
    {"port", "порт"},
    {"after", "след"},
    // An FTP server's answer to a user name or password it does not accept.
    {"Access denied: 530", "сървърът не прие името на потребителя или паролата (530)"},
    // What FTPS adds.
    {"the server accepts only TLS: choose FTPS", "сървърът приема само връзки с TLS: изберете FTPS"},
    {"the certificate key of", "ключът на сертификата на"},
    {"the certificate of", "сертификатът на"},
    {"is signed by no known authority and", "не е подписан от позната институция и"},
    {"the server showed no certificate", "сървърът не показа сертификат"},
};

// Only ASCII letters count. Any other byte, including those of non-ASCII text, bounds a phrase.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The phrase at this place is a whole phrase, not a part of a longer word.
bool StandsAlone(const std::string& text, std::size_t at, std::size_t length) {
  // For example, "port" inside "support" is rejected because the letter before it is 'p'.
  return (at == 0 || !IsLetter(text[at - 1])) && (at + length == text.size() || !IsLetter(text[at + length]));
}

}  // namespace

TMessageTable BuiltInReasonText() {
  std::vector<std::string> texts;
  // Entry i must stay at index i, since TranslateRemoteReason looks up the replacement by the
  // phrase's index.
  for (const auto& [english, bulgarian] : kPhrases) texts.emplace_back(bulgarian);
  return TMessageTable(std::move(texts));
}

std::string TranslateRemoteReason(std::string reason, const TMessageTable& reasonText) {
  constexpr std::size_t kCount = std::size(kPhrases);
  std::array<std::size_t, kCount> order;
  // Indexes into kPhrases, sorted instead of the table so the table's order keeps matching
  // reasonText.
  std::iota(order.begin(), order.end(), 0);
  // A longer phrase goes before the shorter ones it contains.
  std::stable_sort(order.begin(), order.end(),
                   [](std::size_t a, std::size_t b) { return kPhrases[a].first.size() > kPhrases[b].first.size(); });
  // Each phrase is looked for in what is still English: a translation is never translated again.
  std::vector<bool> translated(reason.size(), false);
  for (const std::size_t i : order) {
    const std::string_view phrase = kPhrases[i].first;
    // The replacement comes from the given table at the phrase's table index, not its sorted
    // position.
    const std::string& replacement = reasonText[i];
    // After a replacement the search resumes past the inserted text; after a rejected match it
    // moves one character on.
    for (std::size_t at = reason.find(phrase); at != std::string::npos; at = reason.find(phrase, at)) {
      // A match is usable only if none of its characters belong to an earlier replacement.
      const bool free = std::none_of(translated.begin() + static_cast<std::ptrdiff_t>(at),
                                     translated.begin() + static_cast<std::ptrdiff_t>(at + phrase.size()),
                                     [](bool done) { return done; });
      if (!free || !StandsAlone(reason, at, phrase.size())) {
        ++at;
        continue;
      }
      reason.replace(at, phrase.size(), replacement);
      // The mask is kept the same length as the text: the phrase's length is removed and the
      // replacement's length is marked as translated.
      translated.erase(translated.begin() + static_cast<std::ptrdiff_t>(at),
                       translated.begin() + static_cast<std::ptrdiff_t>(at + phrase.size()));
      translated.insert(translated.begin() + static_cast<std::ptrdiff_t>(at), replacement.size(), true);
      at += replacement.size();
    }
  }
  return reason;
}
