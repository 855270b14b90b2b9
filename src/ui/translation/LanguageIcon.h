#pragma once

#include <QImage>
#include <string_view>

// The flag picture of a language: the "LANGUAGE_ICON" value, a Windows bitmap
// in Base64, made 16 x 16 with white as the transparent colour. A null image
// when the text is not Base64 or not a bitmap.
QImage DecodeLanguageIcon(std::string_view base64);
