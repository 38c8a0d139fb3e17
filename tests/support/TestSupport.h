#pragma once
// Helpers shared by the engine's tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/NumberFormat.h"
#include "distrib/ArgumentError.h"
#include "distrib/UniformRandom.h"

namespace enginetest {

using tarnwick::Extended;

// Success when `printed` (a reference figure's digits, without its trailing ellipsis)
// is `value` cut or rounded to as many decimals as `printed` shows.
inline ::testing::AssertionResult MatchesPrinted(const char* valueExpr, const char*, Extended extended,
                                                 const std::string& printed)
{
    const auto value = static_cast<long double>(extended); // exact: printf's own type
    const auto point = printed.find('.');
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(printed.size() - point - 1);
    const std::string rounded = tarnwick::FormatC("%.*Lf", decimals, value);
    std::string cut = tarnwick::FormatC("%.*Lf", decimals + 6, value);
    cut.erase(cut.size() - 6);
    if (decimals == 0) cut.pop_back(); // the point
    if (rounded == printed || cut == printed) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << valueExpr << " = " << tarnwick::FormatC("%.21Lg", value)
                                         << ", printed as " << printed << " (rounded " << rounded << ", cut "
                                         << cut << ")";
}

#define EXPECT_PRINTED(value, printed) EXPECT_PRED_FORMAT2(::enginetest::MatchesPrinted, value, printed)

// Success when `action` throws EArgumentError with message number `messageNo` and,
// unless `boundText` is null, a text that ends with it.
inline ::testing::AssertionResult RaisesArgumentError(const std::function<void()>& action, int messageNo,
                                                      const char* boundText = nullptr)
{
    try {
        action();
    } catch (const tarnwick::distrib::EArgumentError& e) {
        if (e.MessageNo() != messageNo)
            return ::testing::AssertionFailure() << "message " << e.MessageNo() << " (" << e.what()
                                                 << "), expected " << messageNo;
        const std::string text = e.what();
        const std::string expected = boundText ? tarnwick::distrib::MessageText(messageNo) + boundText
                                               : tarnwick::distrib::MessageText(messageNo);
        if (text != expected)
            return ::testing::AssertionFailure() << "text \"" << text << "\", expected \"" << expected << "\"";
        return ::testing::AssertionSuccess();
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "other exception: " << e.what();
    }
    return ::testing::AssertionFailure() << "nothing raised";
}

// Success when `action` throws EMathError of `kind`.
inline ::testing::AssertionResult RaisesMathError(const std::function<void()>& action,
                                                  tarnwick::distrib::EMathError::Kind kind)
{
    try {
        action();
    } catch (const tarnwick::distrib::EMathError& e) {
        if (e.FaultKind() == kind) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "fault " << e.FaultKind() << " (" << e.what() << "), expected "
                                             << kind;
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "other exception: " << e.what();
    }
    return ::testing::AssertionFailure() << "nothing raised";
}

// Runs the test body on a generator freshly set to the fixed seeds.
class FreshStreamTest : public ::testing::Test {
protected:
    tarnwick::distrib::UniformStream stream_;
    tarnwick::distrib::ScopedUniformStream scope_{stream_};
};

// The stream after `count` calls from the fixed seeds.
inline tarnwick::distrib::UniformStream StreamAfter(int count)
{
    tarnwick::distrib::UniformStream s;
    for (int i = 0; i < count; ++i) tarnwick::distrib::UniformRandom(s);
    return s;
}

// Sets the decimal separator for one scope and restores the previous one.
class DecimalSeparatorScope {
public:
    explicit DecimalSeparatorScope(char separator) : previous_(tarnwick::DecimalSeparator())
    {
        tarnwick::SetDecimalSeparator(separator);
    }
    ~DecimalSeparatorScope() { tarnwick::SetDecimalSeparator(previous_); }
    DecimalSeparatorScope(const DecimalSeparatorScope&) = delete;
    DecimalSeparatorScope& operator=(const DecimalSeparatorScope&) = delete;

private:
    char previous_;
};

// Mean of `v`, summed in extended precision.
inline double Mean(const std::vector<double>& v)
{
    Extended sum = 0;
    for (const double x : v) sum += x;
    return static_cast<double>(sum / v.size());
}

// Standard error of the mean of `v`.
inline double StandardError(const std::vector<double>& v)
{
    const double m = Mean(v);
    Extended squares = 0;
    for (const double x : v) squares += (x - m) * (x - m);
    return static_cast<double>(tarnwick::xmath::sqrt(squares / (v.size() - 1) / v.size()));
}

// Standard error of the q-quantile read at 1-based `position` of sorted draws:
// sqrt(q (1 - q) / N) / f, the density f estimated over +-0.5% of the draws.
inline double QuantileStandardError(const std::vector<double>& sorted, std::int32_t position, double q)
{
    const std::size_t N = sorted.size(), k = N / 200, at = static_cast<std::size_t>(position - 1);
    const double density = (2.0 * k / N) / (sorted[at + k] - sorted[at - k]);
    return std::sqrt(q * (1 - q) / N) / density;
}

} // namespace enginetest
