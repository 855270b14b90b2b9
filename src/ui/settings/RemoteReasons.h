#pragma once

#include <string>

#include "runs/MessageTable.h"

// Why a connection failed, in the user's language. The clients and the
// libraries under them say it in English words fit for the run log; the
// dialog replaces the phrases it knows with the entries of its table
// "ReasonText" (Bulgarian built in), longest first. Names, numbers and rarer
// library phrases stay as they are.
TMessageTable BuiltInReasonText();
std::string TranslateRemoteReason(std::string reason, const TMessageTable& reasonText);
