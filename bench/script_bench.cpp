// The real main window in this process, under Wine:
//  - big scripts: loading, saving, inserting and deleting in a script of 20000
//    rows, each until the list view has painted, beside the least the system
//    does for the same bytes;
//  - the list's editing commands on 20000 rows (a paste of 1000 lines, a move,
//    an edit, a cut, the undo and redo of a whole load), each until the list has
//    painted, beside a repaint of the list and a read of the clipboard;
//  - a run without waits (999999 passes of one tap line), started by the Run
//    button or by End's action: from Stop or End to the end of the run (the
//    run thread idle), beside the time of one pass.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <cstdio>
#include <string>
#include <vector>

#include "app/main_window_win.h"
#include "bench/bench_support_win.h"
#include "bench/sink_window.h"
#include "platform/input_actions_win.h"
#include "script/text.h"
#include "scriptfiles/script_file.h"
#include "tests/support/clock_win.h"
#include "tests/support/no_messages.h"

namespace {

using qelvo::bench::median;
using qelvo::bench::pump;
using qelvo::test::nowMs;

using qelvo::test::NoMessages;

std::string readFile(const wchar_t* path) {
  std::string bytes;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
  CloseHandle(file);
  return bytes;
}

void writeFile(const wchar_t* path, const std::string& bytes) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

template <typename F>
double timed(F work) {
  const double t0 = nowMs();
  work();
  return nowMs() - t0;
}

}  // namespace

int main() {
  constexpr int kRows = 20000;
  constexpr int kTrials = 5;
  qelvo::WindowsInputActions input;
  NoMessages messages;
  qelvo::MainWindow window(qelvo::MainWindowServices{
      .input = input,
      .messages = messages,
      .endProgram = [] {},
      .fullStartup = false,
      .editLine = [](std::string_view) { return std::optional<std::string>("延时1毫秒"); }});
  if (!window.create(GetModuleHandleW(nullptr))) return 1;
  ShowWindow(window.hwnd(), SW_SHOW);
  UpdateWindow(window.hwnd());
  HWND list = window.control(qelvo::Control::ScriptList);
  auto clickButton = [&](qelvo::Control c) {
    SendMessageW(window.hwnd(), WM_COMMAND, MAKEWPARAM(static_cast<int>(c), BN_CLICKED),
                 reinterpret_cast<LPARAM>(window.control(c)));
  };
  auto paint = [&] { UpdateWindow(list); };

  std::string file;
  for (int i = 1; i <= kRows; ++i) file += qelvo::decimalText(i) + "、按键盘A键一次\r\n";
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring loadPath = std::wstring(folder) + L"qelvo-bench-big.ini";
  const std::wstring savePath = std::wstring(folder) + L"qelvo-bench-saved.ini";
  writeFile(loadPath.c_str(), file);

  std::vector<double> load, read, save, write, insert, remove, repaint;
  for (int t = 0; t < kTrials; ++t) {
    window.script().replaceRows({});
    paint();
    pump();
    read.push_back(timed([&] { (void)readFile(loadPath.c_str()); }));
    load.push_back(timed([&] {
      qelvo::loadScriptRows(window.script(), readFile(loadPath.c_str()));
      paint();
    }));
    write.push_back(timed([&] { writeFile(savePath.c_str(), file); }));
    save.push_back(timed([&] { writeFile(savePath.c_str(), qelvo::formatScriptFile(window.script())); }));
    repaint.push_back(timed([&] {
      InvalidateRect(list, nullptr, FALSE);
      paint();
    }));
    window.script().select(kRows / 2);
    pump();
    insert.push_back(timed([&] {
      clickButton(qelvo::Control::InsertDelayButton);  // before the selected row
      paint();
    }));
    window.script().select(kRows / 2);
    remove.push_back(timed([&] {
      clickButton(qelvo::Control::DeleteButton);
      paint();
    }));
    pump();
  }
  const bool same = readFile(savePath.c_str()) == file;
  DeleteFileW(loadPath.c_str());
  DeleteFileW(savePath.c_str());

  std::printf("Big scripts: %d rows in the real main window, until the list has painted; median of %d, ms.\n\n",
              kRows, kTrials);
  std::printf("| operation | Qelvo | reference: the least the system does | reference |\n|---|---:|---|---:|\n");
  std::printf("| load a file of %d rows | %.1f | read the file | %.1f |\n", kRows, median(load), median(read));
  std::printf("| save %d rows%s | %.1f | write the same bytes | %.1f |\n", kRows, same ? "" : " (BYTES DIFFER)",
              median(save), median(write));
  std::printf("| insert a row before row %d | %.2f | repaint the list | %.2f |\n", kRows / 2, median(insert),
              median(repaint));
  std::printf("| delete row %d | %.2f | repaint the list | %.2f |\n\n", kRows / 2, median(remove), median(repaint));

  // The list's commands, each on a script of 20000 rows with the middle row selected.
  std::wstring pasted;
  for (int i = 1; i <= 1000; ++i) pasted += std::to_wstring(i) + L"、按键盘B键一次\r\n";
  {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (pasted.size() + 1) * sizeof(wchar_t));
    memcpy(GlobalLock(block), pasted.c_str(), (pasted.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(block);
    OpenClipboard(window.hwnd());
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
  }
  const std::vector<std::string> big = qelvo::parseScriptFile(file);
  auto command = [&](qelvo::ListCommand c) {
    window.runListCommand(c);
    paint();
  };
  struct Measured {
    const char* what;
    qelvo::ListCommand command;
    std::vector<double> ms;
  };
  Measured commands[] = {
      {"paste 1000 lines before row 10000", qelvo::ListCommand::Paste, {}},
      {"move row 10000 down", qelvo::ListCommand::MoveDown, {}},
      {"edit row 10000 (the editor's answer given)", qelvo::ListCommand::Edit, {}},
      {"cut row 10000", qelvo::ListCommand::Cut, {}},
  };
  std::vector<double> undoLoad, redoLoad, clipboardRead;
  for (int t = 0; t < kTrials; ++t) {
    for (Measured& m : commands) {
      window.script().replaceRows(big);
      window.script().select(kRows / 2);
      paint();
      pump();
      m.ms.push_back(timed([&] { command(m.command); }));
    }
    window.script().replaceRows({});
    window.script().replaceRows(big);  // the load to take back
    paint();
    pump();
    undoLoad.push_back(timed([&] { command(qelvo::ListCommand::Undo); }));
    redoLoad.push_back(timed([&] { command(qelvo::ListCommand::Redo); }));
    clipboardRead.push_back(timed([&] {
      OpenClipboard(window.hwnd());
      HANDLE data = GetClipboardData(CF_UNICODETEXT);
      std::wstring text(static_cast<const wchar_t*>(GlobalLock(data)));
      GlobalUnlock(data);
      CloseClipboard();
    }));
    pump();
  }
  std::printf("The list's commands on a script of %d rows, until the list has painted; median / worst of %d, ms.\n\n",
              kRows, kTrials);
  std::printf("| command | Qelvo | repaint the list | excess over the repaint |\n|---|---:|---:|---:|\n");
  const auto row = [&](const char* what, const std::vector<double>& ms) {
    std::printf("| %s | %.2f / %.2f | %.2f | %.2f |\n", what, median(ms), *std::max_element(ms.begin(), ms.end()),
                median(repaint), median(ms) - median(repaint));
  };
  for (const Measured& m : commands) row(m.what, m.ms);
  row("undo a load of 20000 rows", undoLoad);
  row("redo it", redoLoad);
  std::printf("\nReference for the paste: reading its 1000 lines from the clipboard alone, %.2f ms.\n\n",
              median(clipboardRead));

  // A run without waits: stopped 300 ms in; the run returns at its pass boundary.
  // Its keys go to another thread's window, as to another program's.
  window.script().replaceRows({"按键盘F8键一次"});
  qelvo::bench::SinkWindow sink;
  pump();
  std::vector<double> byStop, byEnd, pass;
  const auto runFor300Ms = [&] {
    const double began = nowMs();
    while (nowMs() - began < 300) pump();
  };
  for (int t = 0; t < kTrials; ++t) {
    clickButton(qelvo::Control::RunButton);
    runFor300Ms();
    double stoppedAt = nowMs();
    clickButton(qelvo::Control::StopButton);
    window.runner().waitUntilIdle();
    byStop.push_back(nowMs() - stoppedAt);
    pump();

    window.onEndKey();
    runFor300Ms();
    stoppedAt = nowMs();
    window.onEndKey();
    window.runner().waitUntilIdle();
    byEnd.push_back(nowMs() - stoppedAt);
    pump();
  }
  // One pass, measured alone: 1000 passes with nothing to stop them.
  SetWindowTextW(window.control(qelvo::Control::RepeatBox), L"1000");
  for (int t = 0; t < kTrials; ++t) {
    pass.push_back(timed([&] {
                     clickButton(qelvo::Control::RunButton);
                     window.runner().waitUntilIdle();
                   }) /
                   1000.0);
    pump();
  }
  std::printf("A run without waits (one tap line, 999999 passes) stopped 300 ms in: from Stop or End to the\n");
  std::printf("end of the run, ms, median / worst of %d.\n\n", kTrials);
  std::printf("| way | Qelvo | reference: one pass |\n|---|---:|---:|\n");
  std::printf("| Run button, stopped with Stop | %.2f / %.2f | %.3f |\n", median(byStop),
              *std::max_element(byStop.begin(), byStop.end()), median(pass));
  std::printf("| End, stopped with End | %.2f / %.2f | %.3f |\n\n", median(byEnd),
              *std::max_element(byEnd.begin(), byEnd.end()), median(pass));
  return 0;
}
