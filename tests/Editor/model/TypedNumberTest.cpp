// What a designer types into a number field: a number, or refused with why.
#include <gtest/gtest.h>

#include "editor/model/TypedNumber.h"

namespace {

TEST(TypedNumberTest, ANumberOrTheReasonItIsNone)
{
    const struct {
        const char* text;
        std::optional<double> value;
        TypedNumber::Problem problem;
    } cases[] = {
        {"12", 12.0, TypedNumber::kNone},          {"  -3.25e2 ", -325.0, TypedNumber::kNone},
        {".5", 0.5, TypedNumber::kNone},           {"7.", 7.0, TypedNumber::kNone},
        {"1,5", 1.5, TypedNumber::kNone},          {"", 0.0, TypedNumber::kNone},
        {"   ", 0.0, TypedNumber::kNone},          {"abc", std::nullopt, TypedNumber::kNotANumber},
        {"12.5kg", std::nullopt, TypedNumber::kNotANumber}, {"1,5,0", std::nullopt, TypedNumber::kNotANumber},
        {"1.5,0", std::nullopt, TypedNumber::kNotANumber},  {"-", std::nullopt, TypedNumber::kNotANumber},
        {"inf", std::nullopt, TypedNumber::kNotANumber},    {"0x10", std::nullopt, TypedNumber::kNotANumber},
        {"7e", std::nullopt, TypedNumber::kNotANumber},     {"1 2", std::nullopt, TypedNumber::kNotANumber},
        {"1e999", std::nullopt, TypedNumber::kTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TypedNumber read = TypedNumber::Read(c.text);
        EXPECT_EQ(read.value, c.value);
        EXPECT_EQ(read.problem, c.problem);
    }
}

}  // namespace
