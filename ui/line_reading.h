#pragma once
// What a script line will do, in plain words, for the line editor; and the
// table of every line form with an example, which the editor offers.
#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace qelvo {

struct LineReading {
  enum class Kind {
    Form,       // a line of a known form: `text` says what a run does with it
    Malformed,  // begins like a known form but lacks a part: `text` says which
    NoForm,     // of no form: a run does nothing with it
  };
  Kind kind = Kind::NoForm;
  std::string text;  // GBK
};

// Reads a GBK line. The program hands the line editor one of these.
using LineReader = std::function<LineReading(std::string_view line)>;

// Reads the five forms that the script lines recognise, by that recognition.
LineReading readBasicLine(std::string_view line);

struct LineFormExample {
  std::string_view form;     // GBK: the form's name
  std::string_view example;  // GBK: a whole line of that form
};

// Every line form, in the order the editor lists them.
extern const std::array<LineFormExample, 16> kLineFormExamples;

}  // namespace qelvo
