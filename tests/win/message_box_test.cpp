// The run's messages show from a thread of their own: the run waits for the
// answer, and the way out ends that wait at once.
#include "platform/message_box_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/held_wait.h"

namespace qelvo {
namespace {

// A box the user answers when the test says so.
class HeldBoxes final : public MessageSink {
 public:
  void show(std::string_view text) override {
    {
      std::lock_guard lock(mutex);
      shown.emplace_back(text);
      threads.push_back(GetCurrentThreadId());
    }
    if (held) held->sit();
    ++answered;  // the last this thread does here
  }
  std::atomic<int> answered{0};
  std::mutex mutex;
  std::vector<std::string> shown;
  std::vector<DWORD> threads;
  test::HeldWait* held = nullptr;
};

TEST(MessagesFromOwnThread, ShowsFromAnotherThreadAndReturnsOnceAnswered) {
  HeldBoxes boxes;
  MessagesFromOwnThread messages(boxes);
  messages.show("one");
  messages.show("two");
  EXPECT_EQ(boxes.shown, (std::vector<std::string>{"one", "two"}));
  for (DWORD thread : boxes.threads) EXPECT_NE(thread, GetCurrentThreadId());
}

TEST(MessagesFromOwnThread, TheWayOutEndsTheWaitForAnOpenBoxAndShowsNoMore) {
  HeldBoxes boxes;
  test::HeldWait unanswered;
  boxes.held = &unanswered;
  MessagesFromOwnThread messages(boxes);
  std::thread run([&] { messages.show("open"); });
  unanswered.waitUntilEntered();
  messages.abandon();
  run.join();  // returns though the box is still open
  messages.show("later");
  unanswered.abort();  // the user closes it at last
  while (boxes.answered.load() < 1) Sleep(1);
  std::lock_guard lock(boxes.mutex);
  EXPECT_EQ(boxes.shown, std::vector<std::string>{"open"});
}

}  // namespace
}  // namespace qelvo
