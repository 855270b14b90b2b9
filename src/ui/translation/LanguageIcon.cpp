/*
 * Decodes a Base64 bitmap, scales it to 16 x 16 and makes every white pixel fully transparent; any
 * decoding or loading failure gives a null image.
 */
#include "ui/translation/LanguageIcon.h"

#include <QByteArray>

namespace {

constexpr int kIconSize = 16;
constexpr QRgb kTransparentColour = 0xffffffff;

}  // namespace

QImage DecodeLanguageIcon(std::string_view base64) {
  const auto decoded = QByteArray::fromBase64Encoding(QByteArray(base64.data(), static_cast<qsizetype>(base64.size())),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return {};
  QImage image;
  if (!image.loadFromData(*decoded, "BMP")) return {};
  // The ARGB32 conversion lets each scan line be read as one QRgb per pixel.
  image = image.scaled(kIconSize, kIconSize).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // Only the colour bits are compared, so white with any alpha becomes 0, fully transparent,
      // while 0xfffefefe stays as it is.
      if ((line[x] & RGB_MASK) == (kTransparentColour & RGB_MASK)) line[x] = 0;
    }
  }
  return image;
}
