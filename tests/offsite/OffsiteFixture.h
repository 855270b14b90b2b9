#pragma once

#include <memory>
#include <string>
#include <vector>

#include "offsite/OffsiteCopy.h"
#include "support/ScopedVariable.h"
#include "support/TempDir.h"

// An archive folder with archives and logs as runs leave them (a BEGIN line,
// the test's line, the closing lines), and rclone pointed at a configuration
// file of the test's own: nothing of the user's is read or changed.
class TOffsiteFolder {
 public:
  TOffsiteFolder();

  const std::string& ArchiveFolder() const { return archives_.Path(); }
  // "DataNN.zip" of the given size, started `number` days after a fixed day;
  // with volumes "DataNN.z01", ... before it when asked.
  std::string AddArchive(int number, std::size_t bytes, int volumes = 0,
                         const std::string& testLine = "Archive tested: 3 files passed");
  std::string LogOf(int number) const;
  // Adds a section to the rclone configuration the tests use.
  void ConfigureRemote(const std::string& section);
  std::string Folder(const std::string& name) const { return work_ / name; }

  offsite::TOffsiteJob Job(const std::string& setting, std::size_t kept = 0) const;
  offsite::TOffsiteOutcome Copy(const std::string& setting, std::size_t kept = 0) const;

  // rclone's listing of the destination's files, names only, sorted.
  std::vector<std::string> ListDestination(const std::string& setting) const;
  // The file's bytes as rclone reads them from the destination.
  std::string ReadDestination(const std::string& setting, const std::string& name) const;

 private:
  testsupport::TempDir work_;
  testsupport::TempDir archives_;
  std::string config_;
  testsupport::ScopedVariable rcloneConfig_;
  // rclone's S3 backend refuses to start where a CA bundle is named.
  testsupport::ScopedVariable caBundle_{"AWS_CA_BUNDLE", std::nullopt};
  testsupport::ScopedVariable cache_;
};

std::string Archivename(int number);

// A destination started for one test: a second folder, OpenSSH's sshd
// through rclone's sftp backend, rclone's own WebDAV server, or moto's S3
// server. Skipped() names what is missing on this machine.
class TDestinationServer {
 public:
  virtual ~TDestinationServer() = default;
  virtual std::string Setting() const = 0;
  // The same destination as one that refuses (full, read-only, wrong
  // credentials, unreachable), and the words the copy must say.
  virtual std::string RefusingSetting() = 0;
  virtual std::string RefusalWords() const = 0;
};

struct TDestinationKind {
  std::string Name;
  // Empty when it can run here; else why not.
  std::string (*Missing)();
  std::unique_ptr<TDestinationServer> (*Start)(TOffsiteFolder& folder);
};

const std::vector<TDestinationKind>& DestinationKinds();

// rclone's WebDAV server taking no writes; needs what the "WebDav" kind needs.
std::unique_ptr<TDestinationServer> StartReadOnlyWebDav(TOffsiteFolder& folder);
