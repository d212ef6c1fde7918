#pragma once
// A thread that nobody joins, started as the system's own thread. Not a detached
// std::thread: this toolchain's thread library (winpthreads 10) can recycle a
// detached thread's record before the thread has begun, so that the thread
// runs nothing or crashes on a null argument (seen under Wine in one process of
// three that start a few thousand).
#include <windows.h>

#include <memory>
#include <new>
#include <utility>

#include "base/unique_handle_win.h"

namespace qelvo {

template <typename Work>
DWORD WINAPI runOwnedWork(LPVOID parameter) noexcept {
  const std::unique_ptr<Work> work(static_cast<Work*>(parameter));
  try {
    (*work)();
  } catch (...) {
    // No exception leaves a thread entry.
  }
  return 0;
}

// Runs `work` on a new thread at `priority` and returns the thread's handle, or
// none when no thread could be started (then `work` never runs). Closing the
// handle leaves the thread to itself.
template <typename Work>
UniqueKernelHandle startThread(Work work, int priority = THREAD_PRIORITY_NORMAL) noexcept {
  std::unique_ptr<Work> owned(new (std::nothrow) Work(std::move(work)));
  if (!owned) return UniqueKernelHandle();
  UniqueKernelHandle thread(CreateThread(nullptr, 0, runOwnedWork<Work>, owned.get(), CREATE_SUSPENDED, nullptr));
  if (!thread) return thread;
  owned.release();  // the thread's from here
  if (priority != THREAD_PRIORITY_NORMAL) SetThreadPriority(thread.get(), priority);
  ResumeThread(thread.get());
  return thread;
}

}  // namespace qelvo
