/*
 * Supplies the compiled-in update servers and release key, then overlays on them whatever the
 * per-user store holds under the update section.
 */
#include "update/UpdateSettings.h"

namespace update {

namespace {

// Its private key stays with the release manager (scripts/sign-update.sh).
constexpr const char* kReleasePublicKey = "a/9RuLLdNd52gdHSncigwq46Fo6OJzHSr1ZU1uLF51I=";

}  // namespace

TUpdateSettings DefaultUpdateSettings() {
  return {{"https://www.corvalen.bg/updates/", "https://www.corvalen.net/updates/",
           "https://www.corvalen.eu/updates/"},
          kReleasePublicKey};
}

TUpdateSettings ReadUpdateSettings(const platform::TMyRegFile& store) {
  TUpdateSettings settings = DefaultUpdateSettings();
  // The keys are numbered from one: index 0 reads Server1 and index 2 reads Server3.
  for (std::size_t i = 0; i < settings.Servers.size(); ++i) {
    settings.Servers[i] = store.ReadString(kUpdateSection, "Server" + std::to_string(i + 1), settings.Servers[i]);
  }
  settings.PublicKey = store.ReadString(kUpdateSection, "PublicKey", settings.PublicKey);
  const int delay = store.ReadInteger(kUpdateSection, "CheckDelay", static_cast<int>(settings.CheckDelay.count()));
  // The fallback is the current delay of 30 seconds. A stored negative value such as -5 is
  // ignored, so the delay stays 30 seconds, while 0 is kept.
  if (delay >= 0) settings.CheckDelay = std::chrono::seconds(delay);
  return settings;
}

}  // namespace update
