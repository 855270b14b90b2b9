/*
 * Builds the viewer's built-in message table, each entry at the position of its ViewerTextIndex
 * value from vtFiles on, with "%s" marks that Text fills in order.
 */
#include "ui/viewer/ViewerTexts.h"

TMessageTable BuiltInViewerText() {
  return TMessageTable({
      " files",
      " files and folders",
      "Search",
      "File name:",
      "File not found.",
      "No more files.",
      "Архивът %s не може да бъде отворен.",
      "Архивът %s е повреден (%s).",
      "Файлът %s не може да бъде прочетен: %s",
      "Файлът %s не може да бъде записан: %s",
      "не е обикновен файл",
      "Файлът %s е твърде голям, за да бъде показан.",
  });
}
