#include "platform/message_box_win.h"

#include <windows.h>

#include "base/gbk_text_win.h"
#include "base/thread_win.h"

namespace qelvo {

namespace {

// The thread's handle, or null when none could be started.
UniqueKernelHandle startShowing(MessageSink& messages, std::string text) {
  return startThread([&messages, text = std::move(text)] { messages.show(text); });
}

}  // namespace

void TaskModalMessages::show(std::string_view gbkText) {
  MessageBoxW(nullptr, widen(gbkText).c_str(), L"信息：", MB_OK | MB_TASKMODAL);
}

bool askYesNo(HWND owner, std::wstring_view text) {
  const std::wstring shown(text);
  return MessageBoxW(owner, shown.c_str(), L"信息：", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

TaskModalMessages& systemMessages() {
  static TaskModalMessages instance;
  return instance;
}

MessagesFromOwnThread::MessagesFromOwnThread(MessageSink& shown)
    : shown_(shown), abandoned_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

void MessagesFromOwnThread::show(std::string_view gbkText) {
  if (abandoned_ && WaitForSingleObject(abandoned_.get(), 0) == WAIT_OBJECT_0) return;
  const UniqueKernelHandle thread = startShowing(shown_, std::string(gbkText));
  if (!thread) return shown_.show(gbkText);  // no thread to spare: this one shows it
  const HANDLE ends[] = {thread.get(), abandoned_.get()};
  WaitForMultipleObjects(abandoned_ ? 2 : 1, ends, FALSE, INFINITE);
}

void MessagesFromOwnThread::abandon() {
  if (abandoned_) SetEvent(abandoned_.get());
}

bool showWithoutWaiting(MessageSink& messages, std::string gbkText) {
  return static_cast<bool>(startShowing(messages, std::move(gbkText)));
}

}  // namespace qelvo
