/*
 * Checks that kLineFormExamples names no form twice, has no empty example, and that readLine
 * accepts each example as OfAForm; insert returns false in second for a repeated form.
 */
#include "ui/line_form_examples.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "script/line_reading.h"

namespace qelvo {
namespace {

TEST(LineFormExamples, EveryFormOnceAndEveryExampleReadsAsItsForm) {
  std::set<std::string_view> forms;
  for (const LineFormExample& f : kLineFormExamples) {
    EXPECT_TRUE(forms.insert(f.form).second) << f.form;
    EXPECT_FALSE(f.example.empty()) << f.form;
  }
  // Each example is a whole, working line.
  for (const LineFormExample& f : kLineFormExamples) EXPECT_EQ(readLine(f.example).status, LineStatus::OfAForm) << f.form;
}

}  // namespace
}  // namespace qelvo
