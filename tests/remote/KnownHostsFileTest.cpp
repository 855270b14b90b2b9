#include <gtest/gtest.h>

#include "remote/KnownHostsFile.h"
#include "support/TempDir.h"

TEST(KnownHostsFile, TheKeyOfTheFirstWholeLineForTheHostIsFoundAndACutLineIsPassedOver) {
  const testsupport::TempDir folder;
  const std::string path = folder / "known_hosts";
  // A hand edit or a full disk can leave a line with its host field only.
  testsupport::WriteFile(path,
                         "[b.example]:22 ssh-ed25519 BBBB\n"
                         "[a.example]:22\n"
                         "other,[a.example]:22 ssh-ed25519 AAAA\n");
  EXPECT_EQ(StoredHostKey(path, "[a.example]:22 ssh-ed25519 NEW"), "ssh-ed25519 AAAA");
  EXPECT_EQ(StoredHostKey(path, "[c.example]:22 ssh-ed25519 NEW"), std::nullopt);
}
