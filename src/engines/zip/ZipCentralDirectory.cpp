/*
 * Writes the central headers in order, keeping each one whole on a single volume, and fills in the
 * end record's counts, sizes and positions as it goes; then writes the end records and returns
 * them with the comment's position and whether Zip64 records were needed.
 */
#include "engines/zip/ZipCentralDirectory.h"

TEndCentral WriteCentralDirectory(ZipArchiveOutput& output, const TSortedZip& entries, const std::string& comment) {
  TEndCentral end;
  end.Comment = comment;
  ZipPosition start = output.Position();
  bool first = true;
  for (const auto& entry : entries) {
    const std::string header = zipformat::EncodeCentralHeader(entry);
    const ZipPosition at = output.ReserveUnsplit(header.size());
    if (first) start = at;
    // The count restarts whenever a header lands on a new volume, so it ends as the number of
    // headers on the volume that holds the last one.
    if (first || at.disk != end.ThisDisk) end.EntriesOnThisDisk = 0;
    end.ThisDisk = at.disk;
    output.Write(header.data(), header.size());
    end.CentralDirectorySize += header.size();
    ++end.EntriesOnThisDisk;
    first = false;
  }
  end.CentralDirectoryDisk = start.disk;
  end.CentralDirectoryOffset = start.offset;
  end.TotalEntries = entries.Count();
  // Moving to a new volume can change the record's size (its disk number may
  // overflow), so reserve until it stays put.
  ZipPosition at = output.Position();
  do {
    if (at.disk != end.ThisDisk) end.EntriesOnThisDisk = 0;
    end.ThisDisk = at.disk;
    at = output.ReserveUnsplit(zipformat::EndRecordsSize(end));
  } while (at.disk != end.ThisDisk);
  const std::string records = zipformat::EncodeEndRecords(end, at.offset);
  output.Write(records.data(), records.size());
  end.CommentPosition = at.offset + records.size() - comment.size();
  end.HasZip64 = records.size() > zipformat::kEndRecordSize + comment.size();
  return end;
}
