// A first formula on screen.
#include "tesk_latex_view/math_widget.h"

#include <gtest/gtest.h>

namespace tesk::latex::view {
namespace {

TEST(MathWidget, ShowsAFormula)
{
    Math m(QStringLiteral("\\frac{a+1}{b}"));
    m.resize(m.sizeHint());
    EXPECT_GT(m.sizeHint().width(), 10);
    EXPECT_EQ(m.errorView(), nullptr);
    EXPECT_EQ(m.spokenLabel(), QStringLiteral("the fraction with numerator a plus 1 and denominator b end fraction"));
}

} // namespace
} // namespace tesk::latex::view
