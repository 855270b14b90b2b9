/*
 * Edits the remote-server settings, tests the connection and opens a browser of the server's
 * files. Fill splits the stored "host:port" into two boxes, and Take checks the boxes and joins
 * them back. The connect button runs SFTP or FTP(S) through session_, as the protocol box chooses.
 * On success connected_ flips the caption and a TfrSSH browser opens on the same session, putting
 * the path the user picks into edt1. While the session is busy, its BusyChanged signal disables
 * the connect and browse buttons and shows the waiting label.
 */
#include "ui/settings/RemoteTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/KeyPassphrase.h"
#include "platform/FileFacts.h"
#include "platform/ProgramFolder.h"
#include "platform/UserFolders.h"
#include "remote/KnownHostsFile.h"
#include "remote/RemoteHost.h"
#include "runs/FormatText.h"
#include "ui/remote-browser/RemoteBrowser.h"
#include "ui/settings/DialogControls.h"
#include "ui/settings/ListEditor.h"
#include "ui/settings/RemoteReasons.h"
#include "ui/settings/SettingsChecks.h"
#include "ui/translation/ControlTexts.h"
#include "ui/translation/MessageBox.h"
#include "ui/translation/WidgetWalk.h"

using namespace dialogcontrols;

namespace {

constexpr int kSftpPort = 22;
constexpr int kFtpPort = 21;
// The highest valid TCP port; Take refuses a port box outside 1..65535.
constexpr int kHighestPort = 65535;
// The test's time-out when the box holds no usable number.
constexpr std::chrono::milliseconds kTestTimeout{1500};
// What the time-out box takes: a second at least, five minutes at most.
constexpr int kShortestTimeout = 1000;
// The same range bounds the saved time-out in Take, while TestTimeout clamps into it.
constexpr int kLongestTimeout = 300000;

// A reason fit for one line of a message.
std::string OneLine(std::string reason) {
  // Line breaks become spaces and spaces are trimmed at both ends: "no route\r\n" becomes "no
  // route", and an all-space reason becomes empty.
  for (char& c : reason) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  const auto first = reason.find_first_not_of(' ');
  const auto last = reason.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : reason.substr(first, last - first + 1);
}

std::chrono::milliseconds TestTimeout(const QLineEdit& box) {
  const int timeout = checks::WholeNumber(box.text().toStdString()).value_or(0);
  // Unreadable, zero or negative text gives 1500 ms; other values are clamped, so 500 gives 1000
  // and 400000 gives 300000.
  return timeout > 0 ? std::chrono::milliseconds(std::clamp(timeout, kShortestTimeout, kLongestTimeout)) : kTestTimeout;
}

}  // namespace

TRemoteTab::TRemoteTab(const TSettingsTexts& texts, const TSettingsDialogInput& input, TPickerDialogs& pickers,
                       QWidget* parent)
    : QWidget(parent),
      texts_(texts),
      input_(input),
      pickers_(pickers),
      hostKeys_(*this, texts.DialogText) {
  setObjectName(QStringLiteral("TabSheet4"));
  cbProtocol = new QComboBox(this);
  cbProtocol->setObjectName(QStringLiteral("cbProtocol"));
  cbProtocol->addItems({QStringLiteral("SSH"), QStringLiteral("FTP"), QStringLiteral("FTPS")});
  edtHost = LabelledBox(this, "edtHost", QStringLiteral("Адрес:"));
  edtPort = LabelledBox(this, "edtPort", QStringLiteral("Порт:"));
  // Up to five digits, or nothing. The range is checked by Take, since 99999 still passes here.
  edtPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edtPort));
  // The port box's placeholder follows the protocol.
  connect(cbProtocol, &QComboBox::currentIndexChanged, this, &TRemoteTab::ShowDefaultPort);
  edtUsername = LabelledBox(this, "edtUsername", QStringLiteral("Потребиел:"));
  edtPassword = LabelledBox(this, "edtPassword", QStringLiteral("Парола:"));
  edtPassword->setEchoMode(QLineEdit::Password);
  edtPrivateKey = LabelledBox(this, "edtPrivateKey", QStringLiteral("Фаил  с ключ за оторизация:"));
  auto* keyPicker = ImageButton(this, "btnPrivateKey", QStyle::SP_DirOpenIcon, QString());
  // Typed, never shown: saving puts it in the keyring, and an empty box
  // keeps the one stored there.
  edtKeyPassphrase = LabelledBox(this, "edtKeyPassphrase", QStringLiteral("Парола на ключа:"));
  edtKeyPassphrase->setEchoMode(QLineEdit::Password);
  edtKeyPassphrase->setToolTip(
      QStringLiteral("Пази се в пръстена за ключове; празно поле оставя запазената парола"));
  // Where no keyring is: the settings keep only where the passphrase is.
  edtKeyPassphraseFile =
      LabelledBox(this, "edtKeyPassphraseFile", QStringLiteral("Файл с паролата на ключа (само за собственика):"));
  edtTimeOut = LabelledBox(this, "edtTimeOut", QStringLiteral("Timeout:"));
  btnConect = Button(this, "btnConect", QString());
  // Its caption comes from its table.
  ExcludeFromTranslation(*btnConect);
  lblWaiting = Label(this, "lblWaiting", QString());
  ExcludeFromTranslation(*lblWaiting);
  lblWaiting->hide();
  // edt1 is the list editor's text box; the browser's chosen path is written into it. Deleting a
  // row asks the same question as on the periods tab.
  remote_ = new TListEditor(this, {"lst1", "edt1", "btn1", "btn2", "btn4", "SpeedButton5", "SpeedButton6"},
                            {.AddEmptiesBox = true,
                             .DeleteCopiesNextRow = false,
                             .ConfirmDelete = RowDeletionQuestion(this, texts_.InfoText)});
  const TListEditor::TControls& list = remote_->Controls();
  edt1 = list.Box;
  btn5 = Button(this, "btn5", QStringLiteral("Преглед..."));
  btn5->setToolTip(QStringLiteral("Показва файловете на сървъра"));
  CheckBox4 = new QCheckBox(QStringLiteral("Не сваляй непроменените файлове"), this);
  CheckBox4->setObjectName(QStringLiteral("CheckBox4"));
  cbFtpActiveMode = new QCheckBox(QStringLiteral("FTP в активен режим (сървърът се свързва към програмата)"), this);
  cbFtpActiveMode->setObjectName(QStringLiteral("cbFtpActiveMode"));
  connect(btnConect, &QPushButton::clicked, this, &TRemoteTab::btnConectClick);
  connect(keyPicker, &QToolButton::clicked, this, &TRemoteTab::btnPrivateKeyClick);
  connect(btn5, &QPushButton::clicked, this, &TRemoteTab::btn5Click);
  connect(&session_, &TRemoteSession::BusyChanged, this, &TRemoteTab::SessionBusyChanged);

  auto* server = new QGridLayout;
  server->addWidget(Label(this, "Label21", QStringLiteral("Протокол:"), cbProtocol), 0, 0);
  server->addWidget(cbProtocol, 0, 1);
  // The seven boxes take rows 1 to 7 in this order, so the port sits beside the host in row 1. The
  // key picker sits in row 4 beside the key file, and "ms" and the connect button sit in row 7
  // beside the time-out.
  int row = 1;
  for (QLineEdit* box :
       {edtHost, edtUsername, edtPassword, edtPrivateKey, edtKeyPassphrase, edtKeyPassphraseFile, edtTimeOut}) {
    server->addWidget(CaptionOf(*box), row, 0);
    server->addWidget(box, row++, 1);
  }
  server->addWidget(CaptionOf(*edtPort), 1, 2);
  server->addWidget(edtPort, 1, 3);
  server->addWidget(keyPicker, 4, 2);
  server->addWidget(Label(this, "Label22", QStringLiteral("ms")), 7, 2);
  server->addWidget(btnConect, 7, 3);
  server->addWidget(lblWaiting, 8, 1, 1, 3);
  server->setColumnStretch(1, 1);
  QBoxLayout* buttons = remote_->EditRow();
  buttons->addWidget(btn5);
  auto* layout = new QGridLayout(this);
  layout->addLayout(server, 0, 0, 1, 2);
  layout->addWidget(Label(this, "Label23", QStringLiteral("Файлове за архивиране:"), list.List), 1, 0, 1, 2);
  layout->addWidget(list.List, 2, 0);
  layout->addLayout(remote_->MoveColumn(), 2, 1);
  layout->addWidget(list.Box, 3, 0);
  layout->addLayout(buttons, 4, 0);
  layout->addWidget(CheckBox4, 5, 0, 1, 2);
  layout->addWidget(cbFtpActiveMode, 6, 0, 1, 2);
}

TRemoteTab::~TRemoteTab() {
  // The browsers borrow the session; they go first.
  qDeleteAll(findChildren<TfrSSH*>(Qt::FindDirectChildrenOnly));
}

void TRemoteTab::Fill(const ArchiverSettings& settings, const RemoteList& remote) {
  // An out-of-range stored protocol shows no selection (-1), and Take then keeps the stored one.
  cbProtocol->setCurrentIndex(settings.RemoteProtocol >= 0 && settings.RemoteProtocol < cbProtocol->count()
                                  ? settings.RemoteProtocol
                                  : -1);
  // The port has a box of its own; the setting keeps "host:port".
  const TRemoteAddress address = ParseRemoteHost(settings.RemoteHost, 0);
  edtHost->setText(QString::fromStdString(address.Host));
  // A default port of 0 means none was stored, so the box stays empty and its placeholder shows
  // the protocol's port.
  edtPort->setText(address.Port != 0 ? QString::number(address.Port) : QString());
  ShowDefaultPort();
  edtUsername->setText(QString::fromStdString(settings.RemoteUser));
  edtPassword->setText(QString::fromStdString(settings.RemotePassword));
  edtPrivateKey->setText(QString::fromStdString(settings.RemotePrivateKey));
  edtKeyPassphraseFile->setText(QString::fromStdString(settings.RemoteKeyPassphraseFile));
  edtTimeOut->setText(QString::number(settings.RemoteTimeout));
  remote_->SetRows(remote);
  CheckBox4->setChecked(settings.SkipUnchangedRemote);
  cbFtpActiveMode->setChecked(settings.RemoteFtpActiveMode);
}

void TRemoteTab::RefreshConnectCaption() {
  // The caption comes from the btnConect table, indexed by the connection state.
  btnConect->setText(i18n::ToQt(texts_.btnConect[connected_ ? ccDisconnect : ccConnect]));
}

void TRemoteTab::ShowDefaultPort() {
  edtPort->setPlaceholderText(QString::number(IsFtpProtocol(cbProtocol->currentIndex()) ? kFtpPort : kSftpPort));
}

std::string TRemoteTab::HostAndPort() const {
  const std::string host = edtHost->text().toStdString();
  // A port typed after the name, as before the port had its box, wins.
  if (edtPort->text().isEmpty() || host.find(':') != std::string::npos) return host;
  // Host "srv" with port box "2222" gives "srv:2222", while host "srv:2200" is kept as typed.
  return host + ":" + edtPort->text().toStdString();
}

std::optional<TBoxProblem> TRemoteTab::Take(TSettingsChoice& choice) const {
  ArchiverSettings& settings = choice.Settings;
  // The port is only checked for 1..65535; its value reaches the settings through HostAndPort.
  if (!edtPort->text().isEmpty()) {
    int port = 0;
    if (auto problem = TakeWholeNumber(*edtPort, texts_.DialogText, port, 1, kHighestPort)) return problem;
  }
  // TakeText checks the host box; the value it wrote is then replaced by host and port joined.
  if (auto problem = TakeText(*edtHost, texts_.DialogText, settings.RemoteHost)) return problem;
  settings.RemoteHost = HostAndPort();
  for (const auto& [box, target] : {std::pair{edtUsername, &settings.RemoteUser},
                                    std::pair{edtPassword, &settings.RemotePassword},
                                    std::pair{edtPrivateKey, &settings.RemotePrivateKey},
                                    std::pair{edtKeyPassphraseFile, &settings.RemoteKeyPassphraseFile}}) {
    if (auto problem = TakeText(*box, texts_.DialogText, *target)) return problem;
  }
  // An empty box keeps the passphrase the keyring holds.
  if (!edtKeyPassphrase->text().isEmpty()) choice.KeyPassphrase = edtKeyPassphrase->text().toStdString();
  // The password must be storable by Encipher; a non-empty Refusal is reported on the password
  // box.
  if (const auto refusal = input_.Kript.Encipher(settings.RemotePassword).Refusal; !refusal.empty()) {
    return TBoxProblem{edtPassword, FormatText(texts_.DialogText[dtPasswordNotStorable],
                                               {PasswordRefusalText(refusal, texts_.DialogText)})};
  }
  if (auto problem =
          TakeWholeNumber(*edtTimeOut, texts_.DialogText, settings.RemoteTimeout, kShortestTimeout, kLongestTimeout)) {
    return problem;
  }
  // No protocol selected (-1) keeps the stored value.
  if (cbProtocol->currentIndex() >= 0) settings.RemoteProtocol = cbProtocol->currentIndex();
  settings.SkipUnchangedRemote = CheckBox4->isChecked();
  settings.RemoteFtpActiveMode = cbFtpActiveMode->isChecked();
  choice.Remote = remote_->Rows();
  return std::nullopt;
}

void TRemoteTab::SessionBusyChanged(bool busy) {
  btnConect->setEnabled(!busy);
  btn5->setEnabled(!busy);
  // The waiting text is refreshed with the host in the box each time, then shown only while busy.
  lblWaiting->setText(i18n::ToQt(FormatText(texts_.DialogText[dtWaitingForServer], {edtHost->text().toStdString()})));
  lblWaiting->setVisible(busy);
}

void TRemoteTab::btnConectClick() {
  // While a call runs the click is ignored, and when connected it disconnects instead.
  if (session_.Busy()) return;
  if (connected_) {
    Disconnect();
    return;
  }
  const std::optional<std::string> failure =
      IsFtpProtocol(cbProtocol->currentIndex()) ? ConnectFtp() : ConnectSftp();
  // Given up by closing the dialog: nothing more to say.
  if (session_.Abandoned()) return;
  if (failure) {
    // The failure is put on one line before translation, so phrases split across lines can still
    // match.
    const std::string reason = TranslateRemoteReason(OneLine(*failure), texts_.ReasonText);
    ShowMessageBox(this, QMessageBox::Critical, i18n::ToQt(FormatText(texts_.DialogText[dtConnectError], {reason})));
    return;
  }
  connected_ = true;
  RefreshConnectCaption();
  OpenBrowser();
}

void TRemoteTab::btn5Click() {
  // Browsing needs the connection: it is made first, which opens a browser.
  if (connected_) {
    // Already connected: only a new browser is opened on the same session.
    OpenBrowser();
  } else {
    btnConectClick();
  }
}

void TRemoteTab::Disconnect() {
  // The flag and caption change first, so the button offers Connect even if the call throws.
  connected_ = false;
  RefreshConnectCaption();
  // Whatever the protocol box says now, nothing stays open.
  try {
    // Both clients are closed, since the protocol may have changed since connecting.
    session_.Call([](TRemoteClients& clients) {
      clients.Sftp.Close();
      clients.Ftp.Disconnect();
    });
  } catch (const std::exception&) {
    // Given up by closing the dialog: the clients go with the worker.
  }
}

std::optional<std::string> TRemoteTab::ConnectSftp() {
  // Without a port the SSH port 22 is used. The deadline is the time point's maximum, so only the
  // time-out limits the test.
  const TRemoteAddress address = ParseRemoteHost(HostAndPort(), kSftpPort);
  const TSftpLogin login{address.Host,
                         address.Port,
                         edtUsername->text().toStdString(),
                         edtPassword->text().toStdString(),
                         edtPrivateKey->text().toStdString(),
                         TestTimeout(*edtTimeOut),
                         input_.KnownHostsPath,
                         TSocketWatchdog::Clock::time_point::max(),
                         KeyPassphraseLookUp()};
  try {
    // Copies of the login and the host-key questions go to the session, so the call does not rely
    // on the boxes; any exception's text becomes the failure.
    session_.Call([login, questions = hostKeys_](TRemoteClients& clients) mutable { clients.Sftp.Open(login, questions); });
  } catch (const std::exception& error) {
    return error.what();
  }
  return std::nullopt;
}

std::optional<std::string> TRemoteTab::ConnectFtp() {
  if (edtHost->text().isEmpty() || edtUsername->text().isEmpty() || edtPassword->text().isEmpty()) {
    ShowMessageBox(this, QMessageBox::Warning, i18n::ToQt(texts_.DialogText[dtFtpNotConfigured]));
  }
  // Without a port the FTP port 21 is used.
  const TRemoteAddress address = ParseRemoteHost(HostAndPort(), kFtpPort);
  const TFtpLogin login{address.Host,
                        address.Port,
                        edtUsername->text().toStdString(),
                        edtPassword->text().toStdString(),
                        TestTimeout(*edtTimeOut),
                        std::chrono::steady_clock::time_point::max(),
                        cbFtpActiveMode->isChecked(),
                        cbProtocol->currentIndex() == kProtocolFtps,
                        KnownTlsHostsFileBeside(input_.KnownHostsPath),
                        {}};
  try {
    session_.Call([login, questions = hostKeys_](TRemoteClients& clients) mutable {
      // Any earlier FTP connection is closed before a new one is made.
      clients.Ftp.Disconnect();
      clients.Ftp.Connect(login, {}, &questions);
    });
  } catch (const std::exception& error) {
    return error.what();
  }
  return std::nullopt;
}

std::function<TStoredSecret()> TRemoteTab::KeyPassphraseLookUp() const {
  // The typed passphrase and the file path are copied when the look-up is made. A typed passphrase
  // wins and is marked as coming from the settings.
  return [typed = edtKeyPassphrase->text().toStdString(), file = edtKeyPassphraseFile->text().toStdString()] {
    if (!typed.empty()) return TStoredSecret{typed, {}, "the settings"};
    // The keyring answers through the window's event loop.
    auto found = std::make_shared<TStoredSecret>();
    // Otherwise the look-up runs through Ask and writes into a shared result, which is moved out
    // once Ask returns.
    TRemoteSession::Ask([found, file] {
      *found = LookUpKeyPassphrase(file, platform::LocateProgramFolder().Path);
      return true;
    });
    return std::move(*found);
  };
}

TfrSSH* TRemoteTab::OpenBrowser() {
  // The browser is a child of the tab, so the destructor finds it. It reads the protocol box at
  // each use and writes a chosen path into edt1.
  auto* browser = new TfrSSH({session_, [this] { return cbProtocol->currentIndex(); },
                              [this](const std::string& path) { edt1->setText(QString::fromStdString(path)); }},
                             input_.Locale, input_.Store, this);
  browser->show();
  return browser;
}

void TRemoteTab::btnPrivateKeyClick() {
  const std::string home = platform::HomeFolder();
  const std::string keys = home + ".ssh";
  // The dialog is titled with the key box's caption and opens in the ".ssh" folder under home when
  // that exists, otherwise in home.
  const auto chosen = pickers_.PickFile(CaptionText(*edtPrivateKey),
                                        QString::fromStdString(platform::DirectoryExists(keys) ? keys : home),
                                        QString());
  if (chosen) edtPrivateKey->setText(*chosen);
}
