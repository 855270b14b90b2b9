#include <gtest/gtest.h>

#include <string>

#include "runs/ArchiverFixture.h"
#include "support/RandomBytes.h"

namespace {

using DamagedArchiveCommentTest = ArchiverFixture;

// A copy cut off by a full disk once read as an empty archive, and the
// comment command then rewrote it as one.
TEST_F(DamagedArchiveCommentTest, CutOffArchiveIsNeitherOfferedForEditingNorRewritten) {
  testsupport::WriteFile(source + "a.bin", testsupport::RandomBytes(100000));
  TArchiver& archiver = Archiver();
  archiver.RunArchive("whole");
  const std::string path = archive + "Data01.zip";
  const std::string cut = testsupport::ReadFile(path).substr(0, 60000);
  testsupport::WriteFile(path, cut);
  archiver.RescanCatalogue();
  const tNoltItem item = archiver.Catalogue().Entries().back().Item;

  const auto edit = archiver.BeginCommentEdit(item);
  ASSERT_TRUE(edit);
  EXPECT_FALSE(edit->Editable);
  EXPECT_NE(edit->Text.find("is damaged (it has no end record"), std::string::npos) << edit->Text;
  const auto failure = archiver.CommitCommentEdit(item, "rewritten");
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("left as it is"), std::string::npos) << *failure;
  EXPECT_TRUE(testsupport::ReadFile(path) == cut);
}

}  // namespace
