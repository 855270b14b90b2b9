/*
 * Builds the built-in main-window texts in the order of MainTextIndex.
 */
#include "app/MainTexts.h"

TMessageTable BuiltInMainText() {
  return TMessageTable({
      "Коментарът на 7z архив се записва при създаването му и не може да бъде сменян.",
      "спрян",
      "Архиви",
      "Напредък на архивирането",
  });
}
