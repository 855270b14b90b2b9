/*
 * Carries a fetch's log lines, error count and window callbacks through the shared TFetchContext,
 * and fixes a deadline once, at construction, from the time limit. Fail and FailLine both end in
 * End, so every failure also finishes its log line. Transferred and KeepWaiting let the window
 * handle its messages, then return false once a stop is asked for or the steady clock passes the
 * deadline.
 */
#include "remote/FetchReport.h"

namespace {

constexpr std::uint64_t kFullBar = 100;

}  // namespace

TFetchReport::TFetchReport(TFetchContext& context, std::chrono::milliseconds timeLimit)
    : context_(context), timeLimit_(timeLimit), deadline_(Clock::now() + timeLimit) {}

void TFetchReport::Begin(std::string_view text) {
  context_.Log.Write(text);
  context_.Log.Flush();
}

void TFetchReport::End(std::string_view text) {
  context_.Log.Write(text);
  context_.Log.EndLine();
}

void TFetchReport::Fail(std::string_view text) {
  End(text);
  ++context_.ErrorCount;
}

void TFetchReport::FailLine(std::string_view text) {
  context_.Log.EndOpenLine();
  Fail(text);
}

void TFetchReport::ShowName(const std::string& name) {
  if (context_.ShowStatus) context_.ShowStatus(name);
}

void TFetchReport::BeginTransfer(const std::string& name) {
  ShowName(name);
  if (context_.ShowProgress) context_.ShowProgress(true, 0);
}

void TFetchReport::EndTransfer() {
  if (context_.ShowProgress) context_.ShowProgress(false, 0);
}

bool TFetchReport::Transferred(const TRemoteFile& file, std::uint64_t done) {
  // With no listed size there is nothing to scale the bar by, so only the byte count is shown.
  if (!file.SizeKnown) {
    ShowName(file.Name + " (" + std::to_string(done) + ")");
    return KeepWaiting();
  }
  // An empty file, or one that grew past its listed size, shows a full bar.
  const std::uint64_t position = done >= file.Size ? kFullBar : done * kFullBar / file.Size;
  if (context_.ShowProgress) context_.ShowProgress(true, static_cast<int>(position));
  ShowName(file.Name + " (" + std::to_string(done) + "/" + std::to_string(file.Size) + ")");
  return KeepWaiting();
}

bool TFetchReport::KeepWaiting() {
  // Messages are handled before the checks, so the answer takes in what the window just received.
  if (context_.ProcessMessages) context_.ProcessMessages();
  return !StopRequested() && !TimeUp();
}

bool TFetchReport::StopRequested() const { return context_.StopRequested && context_.StopRequested(); }

TFetchOutcome TFetchReport::Finish(TPendingCopy& copy, const TRemoteFile& file, std::string_view difference) {
  // Copies keep the remote time as exactly as a DOS date-time holds it,
  // which is what the unchanged check of the next run compares.
  const std::uint32_t dosTime = platform::ToDosDateTime(file.ModifiedKnown ? file.Modified : platform::Now());
  // The Unix time is taken from the rounded DOS value, so the copy's time equals what IsUnchanged
  // compares.
  if (!copy.Commit({platform::ToUnixTime(platform::FromDosDateTime(dosTime)), 0})) {
    Fail(" - Error create");
    return TFetchOutcome::Failed;
  }
  if (difference.empty()) {
    End(" - Ok");
    return TFetchOutcome::Fetched;
  }
  Fail(difference);
  return TFetchOutcome::Kept;
}
