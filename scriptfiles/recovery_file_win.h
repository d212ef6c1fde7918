#pragma once
// Unsaved rows survive a close or a crash: while the rows differ from what was
// last saved or loaded, they are kept in one file beside the program (a script
// file's form), written whole by a thread of its own at most once a second
// while they change; the file goes once the rows are saved, loaded or emptied.
// The rows the file held when the program started can be taken back. A folder
// that cannot be written just means no recovery.
#include <windows.h>

#include <mutex>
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

  // Any thread. The rows have changed: kept within a second.
  void rowsChanged();
  // The rows are in a script file now (saved or loaded): the file goes.
  void rowsSaved();

  // The rows the file held at start (an earlier start's unsaved work); empty
  // when there were none or they are not read yet.
  std::vector<std::string> earlierRows() const;
  bool hasEarlierRows() const;

 private:
  void keepRows();
  void keep(bool saved);

  const ScriptModel& script_;
  const std::wstring path_;
  mutable std::mutex lock_;
  bool due_ = false;    // under lock_
  bool saved_ = true;   // under lock_
  std::vector<std::string> earlierRows_;  // under lock_
  UniqueKernelHandle wake_;  // auto-reset: something is due
  UniqueKernelHandle exit_;  // manual-reset: write what is due, then end
  std::thread thread_;       // last: it uses the members above
};

}  // namespace qelvo
