// The run's messages show from a thread of their own: the run waits for the
// answer, and the way out ends that wait at once.
#include "platform/message_box_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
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

// Each Home press starts a thread nobody waits for; every one of them shows its
// box exactly once, however many start at once (a detached std::thread of this
// toolchain could lose some before they began).
TEST(ShowWithoutWaiting, EveryBoxAskedForIsShownOnce) {
  HeldBoxes boxes;
  constexpr int kBoxes = 1000;
  for (int i = 0; i < kBoxes; ++i) ASSERT_TRUE(showWithoutWaiting(boxes, std::to_string(i)));
  const DWORD start = GetTickCount();
  while (boxes.answered.load() < kBoxes && GetTickCount() - start < 60000) Sleep(10);
  std::lock_guard lock(boxes.mutex);
  std::vector<std::string> shown = boxes.shown;
  std::sort(shown.begin(), shown.end());
  std::vector<std::string> asked;
  for (int i = 0; i < kBoxes; ++i) asked.push_back(std::to_string(i));
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(shown, asked);
}

}  // namespace
}  // namespace qelvo
