#pragma once

#include <functional>

#include "runs/ArchiverView.h"

// What the archiver shows, where nobody looks: a START without the tray
// program. The run's outcome goes to the log and to the caller's shell, so
// the status, tray and info panel have nothing to show; events are handled
// during the run, so the signals to end and later copies are heard.
class THeadlessView : public IArchiverView {
 public:
  // closed: the archiver is done and the program is to end.
  explicit THeadlessView(std::function<void()> closed) : closed_(std::move(closed)) {}

  void ShowStatus(const std::string&, bool, StatusImage) override {}
  void ShowCatalogueTotals(const TCatalogueTotals&) override {}
  void ShowProgressBar(bool) override {}
  void SetProgress(int, int) override {}
  void SetTrayIcons(TrayIconSet, bool) override {}
  void SetTrayHint(const std::string&) override {}
  void ShowBalloon(const std::string&, const std::string&, BalloonIcon, int) override {}
  void EnableCommand(ArchiverCommand, bool) override {}
  bool IsMainWindowVisible() const override { return false; }
  void EnableScheduleTimer(bool) override {}
  void SetCountdownBlinking(bool) override {}
  void ShowSpaceFigures(const TSpaceFigures&) override {}
  void ShowDeletionNotice(const TDeletionNotice&) override {}
  void ShowStartTime(const std::string&) override {}
  void ShowRemaining(const std::string&) override {}
  void CatalogueChanged(const TCatalogue&) override {}
  void ShowMainWindow() override {}
  void CloseProgram() override { closed_(); }
  // Nobody could stop the countdown: the computer is never switched off.
  bool ConfirmShutdown() override { return false; }
  void ProcessMessages() override;

 private:
  std::function<void()> closed_;
};
