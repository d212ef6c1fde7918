#include "app/script_list_view_win.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/gbk_text_win.h"
#include "base/unique_handle_win.h"
#include "base/window_dpi_win.h"

namespace qelvo {

namespace {

// The run's row, drawn apart from the selection.
constexpr COLORREF kRunMarkBackground = RGB(255, 226, 130);
constexpr COLORREF kRunMarkText = RGB(0, 0, 0);

}  // namespace

void ScriptListView::attach(HWND list, int dpi) {
  list_ = list;
  SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH;
  column.cx = columnWidth(dpi);
  SendMessageW(list_, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
}

void ScriptListView::fitColumn(int dpi) { SendMessageW(list_, LVM_SETCOLUMNWIDTH, 0, columnWidth(dpi)); }

// The one column leaves room for the vertical scroll bar of a long script, so
// that no horizontal one appears beside it.
int ScriptListView::columnWidth(int dpi) const {
  RECT client{};
  GetClientRect(list_, &client);
  return client.right - systemMetricForDpi(SM_CXVSCROLL, dpi);
}

void ScriptListView::showScript() {
  const int rows = script_.rowCount();
  if (SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0) != rows) {
    SendMessageW(list_, LVM_SETITEMCOUNT, static_cast<WPARAM>(rows), LVSICF_NOSCROLL);
  }
  InvalidateRect(list_, nullptr, FALSE);
  const int selected = script_.selectedRow();
  if (shownSelection_ >= rows) shownSelection_ = -1;  // gone with the rows it stood in
  if (shownSelection_ == selected) return;
  mirroringSelection_ = true;
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  // Row by row: clearing every row at once (-1) walks the whole script.
  if (shownSelection_ >= 0) {
    SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(shownSelection_), reinterpret_cast<LPARAM>(&state));
  }
  if (selected >= 0) {
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(&state));
    SendMessageW(list_, LVM_ENSUREVISIBLE, static_cast<WPARAM>(selected), FALSE);
  }
  mirroringSelection_ = false;
}

void ScriptListView::showRunMark(int row) {
  if (row == markedRow_) return;
  const int before = std::exchange(markedRow_, row);
  if (before >= 0) SendMessageW(list_, LVM_REDRAWITEMS, static_cast<WPARAM>(before), before);
  if (row >= 0) {
    SendMessageW(list_, LVM_REDRAWITEMS, static_cast<WPARAM>(row), row);
    SendMessageW(list_, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
  }
}

LRESULT ScriptListView::onNotify(const NMHDR& header) {
  // The list's notifications carry its own structures, which begin with the header.
  auto& notice = const_cast<NMHDR&>(header);
  switch (header.code) {
    case NM_CUSTOMDRAW:
      return onCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW&>(notice));
    case LVN_GETDISPINFOW:
      onDisplayInfo(reinterpret_cast<NMLVDISPINFOW&>(notice).item);
      return 0;
    case LVN_ITEMCHANGED:
      onItemChanged(reinterpret_cast<const NMLISTVIEW&>(header));
      return 0;
    default:
      return 0;
  }
}

void ScriptListView::onDisplayInfo(LVITEMW& item) const {
  // Only what is painted is converted, and only for the screen: the row's
  // bytes stay as they are.
  if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
    const std::wstring text = widen(script_.rowText(item.iItem));
    const size_t n = std::min(text.size(), static_cast<size_t>(item.cchTextMax - 1));
    text.copy(item.pszText, n);
    item.pszText[n] = L'\0';
  }
}

void ScriptListView::onItemChanged(const NMLISTVIEW& change) {
  // Followed from the notifications: asking the list for its selected row
  // walks the rows before it.
  if (!(change.uChanged & LVIF_STATE)) return;
  if (change.iItem < 0) {
    shownSelection_ = static_cast<int>(SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  } else if (change.uNewState & LVIS_SELECTED) {
    shownSelection_ = change.iItem;
  } else if (change.iItem == shownSelection_) {
    shownSelection_ = -1;
  }
  if (!mirroringSelection_) script_.select(shownSelection_);
}

LRESULT ScriptListView::onCustomDraw(NMLVCUSTOMDRAW& draw) const {
  if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return markedRow_ >= 0 ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
  if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT || static_cast<int>(draw.nmcd.dwItemSpec) != markedRow_) {
    return CDRF_DODEFAULT;
  }
  // Drawn here whole: the list paints a selected row's highlight over any
  // colours given to it, and the run's row is often the selected one.
  RECT row{};
  row.left = LVIR_BOUNDS;
  RECT label{};
  label.left = LVIR_LABEL;
  const auto item = static_cast<WPARAM>(markedRow_);
  if (!SendMessageW(list_, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&row)) ||
      !SendMessageW(list_, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&label))) {
    return CDRF_DODEFAULT;
  }
  const HDC dc = draw.nmcd.hdc;
  const UniqueBrush background(CreateSolidBrush(kRunMarkBackground));
  FillRect(dc, &row, background.get());
  // The list's own margin before a label: the width of two edges.
  label.left += 2 * systemMetricForDpi(SM_CXEDGE, windowDpi(list_));
  const std::wstring text = widen(script_.rowText(markedRow_));
  SetTextColor(dc, kRunMarkText);
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  return CDRF_SKIPDEFAULT;
}

}  // namespace qelvo
