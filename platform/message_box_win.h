#pragma once
#include <windows.h>

#include <string>
#include <string_view>

#include "base/unique_handle_win.h"
#include "script/messages.h"

namespace qelvo {

// The system's one kind of message: no owner, caption "信息：", OK only,
// task-modal for the showing thread.
class TaskModalMessages final : public MessageSink {
 public:
  void show(std::string_view gbkText) override;
};

// A question modal over `owner`, captioned "信息：" like every message: true
// for Yes. No is the default answer, so Enter never does what cannot be undone.
bool askYesNo(HWND owner, std::wstring_view text);

// Process-wide instance, usable from any thread.
TaskModalMessages& systemMessages();

// Shows each message from a thread of its own and waits for it, so that the way
// out can end the wait at once (the run thread must end, the box may stay open
// until the process ends) and the caller, the run thread, owns no window.
class MessagesFromOwnThread final : public MessageSink {
 public:
  explicit MessagesFromOwnThread(MessageSink& shown);
  void show(std::string_view gbkText) override;
  void abandon() override;

 private:
  MessageSink& shown_;
  UniqueKernelHandle abandoned_;
};

// Shows the message from a thread of its own and returns at once (Home's box:
// each press its own, and the window stays usable meanwhile). False when no
// thread could be started.
bool showWithoutWaiting(MessageSink& messages, std::string gbkText);

}  // namespace qelvo
