#pragma once

#include <QStringList>
#include <QWidget>

// The captions, labels and list columns of a shown window that are narrower
// (or, wrapped, lower) than their text needs, each as "name (has of needs)".
QStringList ClippedTexts(const QWidget& window);
