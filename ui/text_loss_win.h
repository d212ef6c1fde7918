#pragma once
// Rows are GBK: a character without a GBK form is lost when text becomes a row.
// These say which, before the row changes.
#include <windows.h>

#include <string>
#include <string_view>

namespace qelvo {

// One line naming the characters (as charactersWithoutGbkForm gives them).
std::wstring lostCharactersNote(std::wstring_view lost);

// Asks, modal over `owner`, whether to go on although `lost` will become "?":
// `subject` names where they are, `question` what going on does. No is the
// default answer.
bool confirmTextLoss(HWND owner, std::wstring_view subject, std::wstring_view lost, std::wstring_view question);

}  // namespace qelvo
