#pragma once

#include <string>

#include "runs/Catalogue.h"
#include "runs/SpaceNeeds.h"

// The tray hint when there is nothing else to say, and the application title.
constexpr const char* kProgramTitle = "Nolt 2";
// Balloons about a run or the start stay this long.
constexpr int kBalloonSeconds = 60;
// The progress bar's full scale outside the collection of files.
constexpr int kProgressMaximum = 100;

// Images of status panel 2.
enum class StatusImage { None = -1, Working = 0, Error = 1, Success = 2, Downloading = 4 };
enum class TrayIconSet { Normal, Attention };
enum class BalloonIcon { Warning, Error };
enum class ArchiverCommand { Run, Pause, Stop };

// Everything the archiver shows a person and the few things it asks of the
// main window. The window applies each call at once (a status text set
// during a run is painted before the run goes on).
class IArchiverView {
 public:
  virtual ~IArchiverView() = default;

  // Status bar: panel 2 holds the run status or a comment, red for errors;
  // panels 0 and 1 the catalogue totals; panel 1 also hosts the progress bar.
  virtual void ShowStatus(const std::string& text, bool red, StatusImage image) = 0;
  virtual void ShowCatalogueTotals(const TCatalogueTotals& totals) = 0;
  virtual void ShowProgressBar(bool shown) = 0;
  virtual void SetProgress(int position, int maximum) = 0;

  // Tray: without cycling the set's first frame stands still.
  virtual void SetTrayIcons(TrayIconSet set, bool cycling) = 0;
  virtual void SetTrayHint(const std::string& hint) = 0;
  virtual void ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon,
                           int seconds) = 0;

  virtual void EnableCommand(ArchiverCommand command, bool enabled) = 0;
  virtual bool IsMainWindowVisible() const = 0;

  // Timers the window runs: the one-second schedule tick, and the 250 ms blink
  // that toggles the countdown; a countdown that stops blinking is visible.
  virtual void EnableScheduleTimer(bool enabled) = 0;
  virtual void SetCountdownBlinking(bool blinking) = 0;

  // Info panel.
  virtual void ShowSpaceFigures(const TSpaceFigures& figures) = 0;
  virtual void ShowDeletionNotice(const TDeletionNotice& notice) = 0;
  virtual void ShowStartTime(const std::string& text) = 0;
  virtual void ShowRemaining(const std::string& text) = 0;

  // The catalogue was rebuilt: the list is to be filled anew.
  virtual void CatalogueChanged(const TCatalogue& catalogue) = 0;

  virtual void ShowMainWindow() = 0;
  // Ends the program without asking (the start-up archive is made, or the
  // computer is about to be switched off).
  virtual void CloseProgram() = 0;
  // The countdown before switching the computer off; true for OK.
  virtual bool ConfirmShutdown() = 0;

  // Lets the window handle pending events during long work.
  virtual void ProcessMessages() = 0;
};
