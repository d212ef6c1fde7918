#pragma once
// A small modal window made from a table of controls, the kind the save, load
// and update windows are: its own class, a fixed frame with a close box,
// centred on the primary screen, its controls laid out at its DPI and again
// when the DPI changes, transparent labels drawn on its background, closed by
// the close box, Esc or close(). A kind derives from it and adds its commands.
#include <windows.h>

#include <string_view>
#include <vector>

#include "ui/control_table_win.h"
#include "ui/modal_window_win.h"

namespace qelvo {

struct ModalTableWindowFrame {
  const wchar_t* className;
  std::wstring_view title;
  int width, height;      // outer size at 96 DPI
  int defaultButton = 0;  // what Enter presses; none: Enter closes like Esc
};

class ModalTableWindow {
 public:
  ModalTableWindow(const ModalTableWindowFrame& frame, HWND owner) : frame_(frame), owner_(owner) {}
  ModalTableWindow(const ModalTableWindow&) = delete;
  ModalTableWindow& operator=(const ModalTableWindow&) = delete;

  // Creates the window and its controls, shows it and returns when it has
  // closed; the owner is disabled meanwhile.
  void runModal();

 protected:
  ~ModalTableWindow() = default;
  // The controls, read once when the window is made.
  virtual std::vector<ControlPlacement> controls() const = 0;
  // The control that has the focus first; none: the window.
  virtual int firstFocus() const { return 0; }
  virtual void onCreated() {}
  virtual void onCommand(int /*id*/, int /*code*/) {}

  HWND control(int id) const { return layout_.handle(id); }
  HWND window() const { return window_; }
  void close();

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  const ModalTableWindowFrame& frame_;
  HWND window_ = nullptr;
  DisabledOwner owner_;
  ControlLayout layout_;
};

}  // namespace qelvo
