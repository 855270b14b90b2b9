#include "app/ProgramIcons.h"

#include <QDir>

namespace {

constexpr int kNormalFrames = 7;
constexpr int kAttentionFrames = 2;

}  // namespace

// The resources live in a static library, so nothing else would pull them in.
// (Outside any namespace, as the resource loader's declaration needs.)
static void LoadIconResources() {
  static const bool loaded = [] {
    Q_INIT_RESOURCE(nolt2);
    return true;
  }();
  (void)loaded;
}

QIcon NamedIcon(const QString& name) {
  LoadIconResources();
  return QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
}

QIcon ProgramIcon() { return NamedIcon(QStringLiteral("nolt2")); }

QList<QIcon> TrayFrames(bool attention) {
  const QString set = attention ? QStringLiteral("tray-attention-%1") : QStringLiteral("tray-normal-%1");
  QList<QIcon> frames;
  for (int frame = 0; frame < (attention ? kAttentionFrames : kNormalFrames); ++frame) {
    frames << NamedIcon(set.arg(frame));
  }
  return frames;
}
