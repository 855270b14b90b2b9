/*
 * Runs the pending events once, so a headless run hears signals mid-run.
 */
#include "app/core/HeadlessView.h"

#include <QCoreApplication>

void THeadlessView::ProcessMessages() { QCoreApplication::processEvents(); }
