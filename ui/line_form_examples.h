#pragma once
// Every line form with an example, as the line editor offers them.
#include <array>
#include <string_view>

namespace qelvo {

struct LineFormExample {
  std::string_view form;     // GBK: the form's name
  std::string_view example;  // GBK: a whole line of that form
};

// Every line form, in the order the editor lists them.
extern const std::array<LineFormExample, 29> kLineFormExamples;

}  // namespace qelvo
