#include "scriptfiles/recovery_file_win.h"

#include <optional>
#include <utility>

#include "platform/whole_file_win.h"
#include "scriptfiles/script_file.h"
#include "scriptfiles/script_file_windows_win.h"

namespace qelvo {

namespace {

// At most one write a second: a burst of edits costs one write, and a crash
// loses at most the last second's.
constexpr DWORD kLeastGapMs = 1000;

}  // namespace

const std::wstring_view RecoveryFile::kFileName = L"未保存的脚本.txt";

RecoveryFile::RecoveryFile(const ScriptModel& script, std::wstring path)
    : script_(script),
      path_(std::move(path)),
      wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      exit_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  if (!path_.empty() && wake_ && exit_) thread_ = std::thread([this] { keepRows(); });
}

RecoveryFile::~RecoveryFile() {
  if (!thread_.joinable()) return;
  SetEvent(exit_.get());
  thread_.join();
}

void RecoveryFile::rowsChanged() {
  {
    std::lock_guard lock(lock_);
    due_ = true;
  }
  if (wake_) SetEvent(wake_.get());
}

void RecoveryFile::rowsSaved() {
  std::vector<std::string> rows = script_.rows();
  {
    std::lock_guard lock(lock_);
    due_ = true;
    savedRows_ = std::move(rows);
  }
  if (wake_) SetEvent(wake_.get());
}

std::vector<std::string> RecoveryFile::earlierRows() const {
  std::lock_guard lock(lock_);
  return earlierRows_;
}

bool RecoveryFile::hasEarlierRows() const {
  std::lock_guard lock(lock_);
  return !earlierRows_.empty();
}

void RecoveryFile::keepRows() {
  if (std::optional<std::string> bytes = readScriptBytes(path_)) {
    std::vector<std::string> rows = parseScriptFile(*bytes);
    std::lock_guard lock(lock_);
    earlierRows_ = std::move(rows);
  }
  // What this start wrote there, if anything. Until this start writes, saves or
  // loads, the file is the earlier start's: an empty list at start, or a mere
  // change of the selection, leaves it alone.
  std::optional<std::vector<std::string>> written;
  bool earlierFile = true;
  const HANDLE wakeOrExit[] = {wake_.get(), exit_.get()};
  for (;;) {
    const bool exiting = WaitForMultipleObjects(2, wakeOrExit, FALSE, INFINITE) != WAIT_OBJECT_0;
    // The exit event ends this wait early: what is due is written at once then.
    if (!exiting) WaitForSingleObject(exit_.get(), kLeastGapMs);
    std::optional<std::vector<std::string>> saved;
    {
      std::lock_guard lock(lock_);
      if (!std::exchange(due_, false)) {
        if (exiting) return;
        continue;
      }
      saved = savedRows_;
    }
    std::vector<std::string> rows = script_.rows();
    if (!rows.empty() && rows != saved) {
      // A folder that refuses the file: no recovery.
      if (rows != written && replaceWholeFile(path_, formatScriptFile(rows))) {
        written = std::move(rows);
        earlierFile = false;
      }
    } else if (written || (earlierFile && saved)) {
      DeleteFileW(path_.c_str());
      written.reset();
      earlierFile = false;
    }
  }
}

}  // namespace qelvo
