#pragma once
// Fast seeded variates in double precision for simulations that must be reproducible from
// fixed seeds and independent of the thread count, but need not follow the library's exact
// extended-precision variate stream (that stream carries the Bayesian estimate's reference
// digits and is untouched here). Each simulated study takes its own sub-stream, numbered, so
// a figure depends only on the seed and the studies' numbers: neither on how the studies are
// cut into chunks nor on which thread runs them, and a study's draws are the same at every
// sample size a search tries (common random numbers).
//
// Uniform bits: xoshiro256++ (Blackman and Vigna, "Scrambled linear pseudorandom number
// generators", ACM TOMS 47, 2021), its state filled by SplitMix64 (Steele, Lea and Flood,
// OOPSLA 2014) from the seed and the sub-stream's number.
// Normal: the ziggurat with 256 layers (Marsaglia and Tsang, J. Stat. Softw. 5(8), 2000), the
// layer and the value from separate bits of one word (as Doornik, 2005, advises), the tail by
// Marsaglia's exponential rejection (1964).
// Gamma and chi-square: the squeeze-and-reject method of Marsaglia and Tsang (ACM TOMS 26,
// 2000) on those normals; shapes below 1 by Gamma(a) = Gamma(a + 1) U^(1/a).
#include <bit>
#include <cmath>
#include <cstdint>

namespace tarnwick::analysis {

// The fixed seed of the power simulations.
inline constexpr std::uint64_t kPowerSeed = 0x5441524e5749434bULL;

namespace detail {

inline constexpr int kZigguratLayers = 256;

// The ziggurat's layers for the unnormalised density f(x) = exp(-x^2 / 2): layer i has width
// X[i] and lies between heights F[i] and F[i + 1]; a value below Ratio[i] X[i] lies under the
// layer above, so it is accepted at once. Layer 0 is the base strip with the tail beyond R.
struct ZigguratTables {
    double X[kZigguratLayers + 1];
    double F[kZigguratLayers + 1];
    double Ratio[kZigguratLayers];
    double R;
};
const ZigguratTables& Ziggurat();

inline std::uint64_t RotateLeft(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// SplitMix64's output for the counter x (its mixer, a bijection of 64-bit words), and its
// increment.
inline std::uint64_t SplitMix(std::uint64_t x)
{
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}
inline constexpr std::uint64_t kGolden = 0x9e3779b97f4a7c15ULL;

} // namespace detail

// One sub-stream of seeded uniform bits, with the variates drawn from them.
class FastStream {
public:
    // Sub-stream `index` of `seed`'s: the four state words are SplitMix64's outputs
    // 4 index + 1 to 4 index + 4 from the seed, so that distinct sub-streams start from
    // distinct states (SplitMix64's mixer is a bijection) and never all zero.
    FastStream(std::uint64_t seed, std::uint64_t index) : zig_(&detail::Ziggurat()) { Restart(seed, index); }

    // Starts sub-stream `index` of `seed`'s over (cheaper than making another stream).
    void Restart(std::uint64_t seed, std::uint64_t index)
    {
        const std::uint64_t start = seed + 4 * index * detail::kGolden;
        for (std::uint64_t k = 0; k < 4; ++k) s_[k] = detail::SplitMix(start + (k + 1) * detail::kGolden);
    }

    // The next 64 uniform bits (xoshiro256++).
    std::uint64_t Bits()
    {
        const std::uint64_t result = detail::RotateLeft(s_[0] + s_[3], 23) + s_[0];
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = detail::RotateLeft(s_[3], 45);
        return result;
    }

    // Uniform on (0, 1), never 0 or 1: the midpoints of 2^53 equal cells.
    double Uniform() { return (static_cast<double>(static_cast<std::int64_t>(Bits() >> 11)) + 0.5) * 0x1p-53; }

    // Standard normal.
    double Normal()
    {
        const std::uint64_t bits = Bits();
        const auto layer = static_cast<unsigned>(bits & 0xff);
        const double u = static_cast<double>(static_cast<std::int64_t>(bits >> 11)) * 0x1p-53; // [0, 1)
        const double x = u * zig_->X[layer];
        // The sign from bit 8, without a branch the processor could not predict.
        if (u < zig_->Ratio[layer]) return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) ^ ((bits & 0x100) << 55));
        return NormalSlow(layer, x, (bits & 0x100) != 0);
    }

private:
    double NormalSlow(unsigned layer, double x, bool negative);
    friend class FastGamma;
    [[noreturn]] static void TooManyAttempts();
    static constexpr int kMaxAttempts = 1000000;

    std::uint64_t s_[4];
    const detail::ZigguratTables* zig_;
};

// Gamma variates of one shape (scale 1), its constants kept.
class FastGamma {
public:
    // shape > 0 (std::invalid_argument otherwise).
    explicit FastGamma(double shape);

    double operator()(FastStream& stream) const
    {
        double value = Squeezed(stream);
        if (boost_) value *= std::pow(stream.Uniform(), inverseShape_);
        return value;
    }

private:
    // Gamma(d + 1/3) by squeeze and rejection: d v with v = (1 + c x)^3, x normal, accepted
    // when u < 1 - 0.0331 x^4 or log u < x^2 / 2 + d (1 - v + log v). More than 95% of the
    // attempts are accepted at every shape, so the bound is never met by a working stream.
    double Squeezed(FastStream& stream) const
    {
        for (int attempt = 0;; ++attempt) {
            if (attempt == kMaxAttempts) TooManyAttempts();
            double x, v;
            do {
                x = stream.Normal();
                v = 1 + c_ * x;
            } while (v <= 0);
            v = v * v * v;
            const double u = stream.Uniform();
            const double x2 = x * x;
            if (u < 1 - 0.0331 * (x2 * x2)) return d_ * v;
            if (std::log(u) < 0.5 * x2 + d_ * (1 - v + std::log(v))) return d_ * v;
        }
    }

    static constexpr int kMaxAttempts = FastStream::kMaxAttempts;
    [[noreturn]] static void TooManyAttempts() { FastStream::TooManyAttempts(); }

    double d_, c_;
    bool boost_;          // shape below 1: Gamma(shape + 1) U^(1 / shape)
    double inverseShape_; // 1 / shape
};

// Chi-square variates on df degrees of freedom: 2 Gamma(df / 2).
class FastChiSquare {
public:
    explicit FastChiSquare(double df);
    double operator()(FastStream& stream) const { return 2 * gamma_(stream); }

private:
    FastGamma gamma_;
};

} // namespace tarnwick::analysis
