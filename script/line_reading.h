#pragma once
// A script line read aloud: what a run will do with it, in plain Chinese, for
// the line editor and wherever a person asks what a line means.
#include <functional>
#include <string>
#include <string_view>

#include "script/script_lines.h"

namespace qelvo {

enum class LineStatus {
  OfAForm,    // the line does what its reading says
  Malformed,  // it begins like a form but something is missing or wrong
  NoForm,     // no form at all: it does nothing
};

struct LineReading {
  LineStatus status = LineStatus::NoForm;
  std::string text;  // GBK
};

// What is missing or wrong in a line that begins like a form but is malformed.
std::string faultText(const RecognisedLine& step);

// Why a picture of the pictures' folder cannot be looked for, in a sentence
// (GBK); empty when it can (Found, Absent).
std::string pictureProblemText(std::string_view gbkName, PictureState state);

// The reading of one recognised line.
LineReading describeStep(const RecognisedLine& step);

// The reading of one line's GBK text, as the script model stores it.
LineReading readLine(std::string_view gbkLine);

// Something that reads a line, handed to the line editor.
using LineReader = std::function<LineReading(std::string_view gbkLine)>;

}  // namespace qelvo
