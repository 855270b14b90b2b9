#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "remote/RemoteSession.h"
#include "ui/settings/HostKeyQuestions.h"
#include "ui/settings/PickerDialogs.h"
#include "ui/settings/SettingsChoice.h"
#include "ui/settings/SettingsTexts.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TfrSSH;
class TListEditor;

// The tab "Отдалечени файлове": the server, the connection test on the
// dialog's own clients, the remote list and the remote browser.
class TRemoteTab : public QWidget {
  Q_OBJECT

 public:
  TRemoteTab(const TSettingsTexts& texts, const TSettingsDialogInput& input, TPickerDialogs& pickers,
             QWidget* parent);
  ~TRemoteTab() override;

  void Fill(const ArchiverSettings& settings, const RemoteList& remote);
  std::optional<TBoxProblem> Take(TSettingsChoice& choice) const;
  // The translated caption of the connection button.
  void RefreshConnectCaption();

  TRemoteSession& Session() { return session_; }
  // A new browser over the dialog's connection, shown at once.
  TfrSSH* OpenBrowser();

 private:
  void btnConectClick();
  void btn5Click();
  void ShowDefaultPort();
  // The server as the setting keeps it: "host", or "host:port".
  std::string HostAndPort() const;
  void Disconnect();
  // Empty when the connection was made, else why not.
  std::optional<std::string> ConnectSftp();
  std::optional<std::string> ConnectFtp();
  void btnPrivateKeyClick();
  // The connection test's passphrase: the one typed, else the stored one.
  std::function<TStoredSecret()> KeyPassphraseLookUp() const;
  void SessionBusyChanged(bool busy);

  const TSettingsTexts& texts_;
  const TSettingsDialogInput& input_;
  TPickerDialogs& pickers_;
  TRemoteSession session_;
  THostKeyQuestions hostKeys_;
  bool connected_ = false;
  TListEditor* remote_;
  QComboBox* cbProtocol;
  QLineEdit* edtHost;
  QLineEdit* edtPort;
  QLineEdit* edtUsername;
  QLineEdit* edtPassword;
  QLineEdit* edtPrivateKey;
  QLineEdit* edtKeyPassphrase;
  QLineEdit* edtKeyPassphraseFile;
  QLineEdit* edtTimeOut;
  QPushButton* btnConect;
  QLabel* lblWaiting;  // while a request to the server is under way
  QLineEdit* edt1;
  QPushButton* btn5;
  QCheckBox* CheckBox4;
  QCheckBox* cbFtpActiveMode;
};
