#include "analysis/FastVariates.h"

#include <stdexcept>

namespace tarnwick::analysis {

namespace detail {

namespace {

double Density(double x) { return std::exp(-0.5 * x * x); }

ZigguratTables MakeZiggurat()
{
    ZigguratTables t{};
    // The base strip's right edge for 256 layers of equal area v: the tail beyond R and the
    // strip under f(R) make one layer; each layer above has width X[i] and area v.
    t.R = 3.6541528853610088;
    const double v = t.R * Density(t.R) + std::sqrt(std::acos(-1.0) / 2) * std::erfc(t.R / std::sqrt(2.0));
    t.X[0] = v / Density(t.R);
    t.X[1] = t.R;
    for (int i = 1; i < kZigguratLayers - 1; ++i) t.X[i + 1] = std::sqrt(-2 * std::log(v / t.X[i] + Density(t.X[i])));
    t.X[kZigguratLayers] = 0; // the top layer closes at the mode (to 3e-15 of the height)
    t.F[0] = 0;
    for (int i = 1; i < kZigguratLayers; ++i) t.F[i] = Density(t.X[i]);
    t.F[kZigguratLayers] = 1;
    for (int i = 0; i < kZigguratLayers; ++i) t.Ratio[i] = t.X[i + 1] / t.X[i];
    return t;
}

} // namespace

const ZigguratTables& Ziggurat()
{
    static const ZigguratTables tables = MakeZiggurat();
    return tables;
}

} // namespace detail

void FastStream::TooManyAttempts()
{
    throw std::runtime_error("No convergence: a variate was not accepted after 1000000 attempts");
}

double FastStream::NormalSlow(unsigned layer, double x, bool negative)
{
    const detail::ZigguratTables& t = *zig_;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        if (layer == 0) {
            // The tail beyond R: R + a with a exponential of rate R, kept with probability
            // exp(-a^2 / 2) (accepted when 2 b > a^2, b exponential); else another try at the tail.
            const double a = -std::log(Uniform()) / t.R;
            const double b = -std::log(Uniform());
            if (b + b > a * a) return negative ? -(t.R + a) : t.R + a;
            continue;
        }
        // Between the layer's inner edge and its width: under the curve when a uniform height
        // within the layer lies below f(x).
        if (t.F[layer] + Uniform() * (t.F[layer + 1] - t.F[layer]) < detail::Density(x)) return negative ? -x : x;
        const std::uint64_t bits = Bits();
        layer = static_cast<unsigned>(bits & 0xff);
        negative = (bits & 0x100) != 0;
        const double u = static_cast<double>(bits >> 11) * 0x1p-53;
        x = u * t.X[layer];
        if (u < t.Ratio[layer]) return negative ? -x : x;
    }
    TooManyAttempts();
}

FastGamma::FastGamma(double shape)
{
    if (!(shape > 0) || !std::isfinite(shape)) throw std::invalid_argument("the gamma shape must be above 0");
    boost_ = shape < 1;
    inverseShape_ = 1 / shape;
    d_ = (boost_ ? shape + 1 : shape) - 1.0 / 3;
    c_ = 1 / std::sqrt(9 * d_);
}

FastChiSquare::FastChiSquare(double df) : gamma_(df / 2) {}

} // namespace tarnwick::analysis
