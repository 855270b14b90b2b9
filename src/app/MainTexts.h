#pragma once

#include "runs/MessageTable.h"

// The main window's own texts, translated as its table "MainText".
enum MainTextIndex : std::size_t {
  mtSevenZipComment = 0,
  mtStopped = 1,
  mtArchiveListName = 2,
  mtProgressName = 3,
};

TMessageTable BuiltInMainText();
