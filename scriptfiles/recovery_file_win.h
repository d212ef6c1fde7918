#pragma once
// Unsaved rows survive a close or a crash: while the rows differ from what was
// last saved or loaded, they are kept in one file beside the program (a script
// file's form), written whole by a thread of its own at most once a second
// while they change; the file goes once the rows are saved, loaded or emptied.
// The rows the file held when the program started can be taken back. A folder
// that cannot be written just means no recovery.
#include <windows.h>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/unique_handle_win.h"
#include "script/script_model.h"

namespace qelvo {

class RecoveryFile {
 public:
  // The file's name in the program's folder.
  static const std::wstring_view kFileName;

  // Keeps `script`'s rows at `path`; an empty path keeps nothing.
  RecoveryFile(const ScriptModel& script, std::wstring path);
  // Writes what is still due, then ends the thread.
  ~RecoveryFile();
  RecoveryFile(const RecoveryFile&) = delete;
  RecoveryFile& operator=(const RecoveryFile&) = delete;

  // Any thread. The script has changed (its rows, or only its selection): the
  // rows are kept within a second when they differ from what the file holds.
  void rowsChanged();
  // The rows as they are now are in a script file (saved or loaded): the file
  // goes, and comes back when they differ from those again.
  void rowsSaved();

  // The rows the file held at start (an earlier start's unsaved work); empty
  // when there were none or they are not read yet.
  std::vector<std::string> earlierRows() const;
  bool hasEarlierRows() const;

 private:
  void keepRows();

  const ScriptModel& script_;
  const std::wstring path_;
  mutable std::mutex lock_;
  bool due_ = false;  // under lock_
  std::optional<std::vector<std::string>> savedRows_;  // under lock_: none saved or loaded yet
  std::vector<std::string> earlierRows_;               // under lock_
  UniqueKernelHandle wake_;  // auto-reset: something is due
  UniqueKernelHandle exit_;  // manual-reset: write what is due, then end
  std::thread thread_;       // last: it uses the members above
};

}  // namespace qelvo
