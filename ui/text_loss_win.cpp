/*
 * Builds both warnings about lost characters, the note and the question, around one shared
 * sentence.
 */
#include "ui/text_loss_win.h"

#include "platform/message_box_win.h"

namespace qelvo {

namespace {

std::wstring lossSentence(std::wstring_view lost) {
  return L"「" + std::wstring(lost) + L"」无法写成 GBK 文字，存入脚本后会变成“?”。";
}

}  // namespace

std::wstring lostCharactersNote(std::wstring_view lost) { return L"注意：" + lossSentence(lost); }

bool confirmTextLoss(HWND owner, std::wstring_view subject, std::wstring_view lost, std::wstring_view question) {
  // Nothing is put between subject and sentence, so subject must bring its own separator.
  const std::wstring text = std::wstring(subject) + lossSentence(lost) + L"\r\n" + std::wstring(question);
  return askYesNo(owner, text);
}

}  // namespace qelvo
