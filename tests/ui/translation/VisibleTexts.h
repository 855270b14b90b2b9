#pragma once

#include <QString>
#include <QWidget>
#include <vector>

// A text a user can see in a window, and where it is.
struct TVisibleText {
  QString Where;
  QString Text;
};

// Every text a window and its parts show: titles, captions, items, column
// captions, list rows, tool tips and the texts of its actions. Gathered
// without the translation system's rules, so a control the walk misses shows.
std::vector<TVisibleText> VisibleTexts(QWidget& window);

bool HasCyrillic(const QString& text);

// The English words of a text that a Bulgarian window shows: words of Latin
// letters, leaving out names and terms that are written so in Bulgarian too
// (ZIP, SSH, MB, OK, ...), paths, file names, addresses and key types.
QStringList EnglishWords(const QString& text);
