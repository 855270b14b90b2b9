/*
 * Fake main window for run tests: each view call is stored in a public field, so a test can assert
 * what a person would have seen. Status lines, hints and balloons are appended, which keeps their
 * full history, while progress, tray, command and window state keep only the latest value. The two
 * questions the window answers, whether it is visible and whether to shut down, are read from
 * fields the test sets beforehand. ProcessMessages runs the test's onProcessMessages callback,
 * which lets a test act partway through a run, for example pressing Stop or deleting a file.
 */
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runs/ArchiverView.h"

// Records what the main window would show, so a test can assert what a
// person would see; answers the window's questions as the test sets them.
class RecordingView : public IArchiverView {
 public:
  // Holds one ShowStatus call, including whether the text was shown in red and which image
  // accompanied it.
  struct Status {
    std::string text;
    bool red = false;
    StatusImage image = StatusImage::None;
  };
  struct Balloon {
    std::string title;
    std::string text;
    BalloonIcon icon;
    int seconds;
  };

  // Every status is kept in call order, so a test can count how often a text appeared, not only
  // check the last one.
  void ShowStatus(const std::string& text, bool red, StatusImage image) override {
    statuses.push_back({text, red, image});
  }
  void ShowCatalogueTotals(const TCatalogueTotals& shown) override { totals = shown; }
  // Showing, hiding and moving the bar all raise progressChanges, so one count covers both
  // methods.
  void ShowProgressBar(bool shown) override {
    progressShown = shown;
    ++progressChanges;
  }
  void SetProgress(int position, int maximum) override {
    progressPosition = position;
    progressMaximum = maximum;
    ++progressChanges;
  }
  void SetTrayIcons(TrayIconSet set, bool cycling) override {
    traySet = set;
    trayCycling = cycling;
  }
  void SetTrayHint(const std::string& hint) override { hints.push_back(hint); }
  void ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon, int seconds) override {
    balloons.push_back({title, text, icon, seconds});
  }
  // A command that was never enabled or disabled has no key. Reading it with operator[] gives
  // false and inserts that entry.
  void EnableCommand(ArchiverCommand command, bool enabled) override { commands[command] = enabled; }
  bool IsMainWindowVisible() const override { return visible; }
  void EnableScheduleTimer(bool enabled) override { scheduleTimer = enabled; }
  void SetCountdownBlinking(bool blinking) override { countdownBlinking = blinking; }
  void ShowSpaceFigures(const TSpaceFigures& figures) override { space = figures; }
  void ShowDeletionNotice(const TDeletionNotice& notice) override { deletion = notice; }
  void ShowStartTime(const std::string& text) override { startTime = text; }
  void ShowRemaining(const std::string& text) override { remaining = text; }
  void CatalogueChanged(const TCatalogue&) override { ++catalogueChanges; }
  void ShowMainWindow() override { ++mainWindowShown; }
  void CloseProgram() override { ++programClosed; }
  // Counts each question and returns the answer the test set in advance, which is false by
  // default.
  bool ConfirmShutdown() override {
    ++shutdownQuestions;
    return shutdownAnswer;
  }
  // When no callback is set, pumping messages does nothing.
  void ProcessMessages() override {
    if (onProcessMessages) onProcessMessages();
  }

  // Requires at least one recorded status.
  const Status& LastStatus() const { return statuses.back(); }

  std::vector<Status> statuses;
  TCatalogueTotals totals;
  bool progressShown = false;
  int progressPosition = 0;
  // Starts at 100 so a bar that was never set reads as empty out of 100.
  int progressMaximum = 100;
  int progressChanges = 0;  // bar shown, hidden or moved
  TrayIconSet traySet = TrayIconSet::Normal;
  bool trayCycling = false;
  std::vector<std::string> hints;
  std::vector<Balloon> balloons;
  std::map<ArchiverCommand, bool> commands;
  bool visible = false;
  bool scheduleTimer = false;
  bool countdownBlinking = false;
  TSpaceFigures space;
  TDeletionNotice deletion;
  std::string startTime;
  std::string remaining;
  int catalogueChanges = 0;
  int mainWindowShown = 0;
  int programClosed = 0;
  int shutdownQuestions = 0;
  bool shutdownAnswer = false;
  // Invoked from ProcessMessages; it is often set before a run to sample or change state mid-run.
  std::function<void()> onProcessMessages;
};
