#include "recognition.h"

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "bitmap_import.h"
#include "fp_status.h"
#include "recognition_lanes.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace formes {

namespace {

// 1/255 at extended precision; the pixel's darkness is applied by multiplying.
constexpr long double kInverse255 = 1.0L / 255;

// Above this the exponential of a double can leave the double range.
constexpr double kExponentialLimit = 709.0;

// The largest number of neurons summed side by side: enough independent chains to
// hide the latency of the add and the float store and its reload, few enough for
// the pointers to stay in registers (measured: 10 beats 8 and 14).
constexpr std::int32_t kMaxGroup = 10;

// Groups whose sums are computed before the fault flags are tested: clearing the
// flags costs as much as summing a small image.
constexpr std::int32_t kChunkGroups = 8;

// The neurons of a recognition on one thread whose sums are formed before their
// outputs are offered.
constexpr std::int32_t kNeuronsAtOnce = kChunkGroups * kMaxGroup;

// Pixels whose weights are checked together before their white pixels are left
// out: the weights of a group of neurons over a block stay in the first-level cache
// between the check and the sums.
constexpr std::int32_t kBlock = 512;

// The largest image whose non-white pixels are listed (the largest importable);
// larger images, possible only in tests, are summed over every pixel.
constexpr std::int32_t kMaxListed = kMaxImageSide * kMaxImageSide;
constexpr std::int32_t kMaxBlocks = (kMaxListed + kBlock - 1) / kBlock;

// Below this many multiply-adds (about 0.1 ms) one recognition stays on one thread:
// waking the pool would cost more than it saves.
constexpr std::int64_t kParallelWork = 100'000;

// The fewest neurons per thread when a recognition is shared.
constexpr std::int32_t kMinShare = 4;

// The neurons of one share when there are enough: one neuron's chain waits about
// 16 cycles per pixel on the add and the float store and reload, and seven chains
// side by side fill those cycles (measured: 1 to 7 neurons take the same time per
// pixel, 9 take 1.3 times as long). More threads with fewer neurons each would be
// no faster, and each thread more is one more that the system can put aside.
constexpr std::int32_t kFullShare = 7;

// The most neurons a shared recognition sums at once (its sums lie on the stack).
constexpr std::int32_t kMaxSharedNeurons = 4096;

// A wider version of a loop for processors that have it, chosen when the program
// loads; not under ThreadSanitizer, which cannot run the chooser that early.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define FORMES_WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define FORMES_WIDE_CLONES
#endif

// Whether any of `count` floats is an infinity or a NaN: the exponent's bits all set.
FORMES_WIDE_CLONES bool AnyNonFinite(const float* values, std::int32_t count) {
    std::uint32_t any = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, values + i, sizeof bits);
        // An all-ones exponent carries into the sign bit, any other does not.
        any |= (bits & 0x7f800000u) + 0x00800000u;
    }
    return (any & 0x80000000u) != 0;
}

// Lists the positions of the pixels b0 .. b1 - 1 of `image` that are not white,
// from index[n] on; returns the new count.
std::int32_t ListNonWhitePlain(const std::uint8_t* image, std::int32_t b0, std::int32_t b1,
                               std::uint16_t* index, std::int32_t n) {
    for (std::int32_t p = b0; p < b1; ++p) {
        index[n] = std::uint16_t(p);
        n += image[p] != 255;
    }
    return n;
}

#if defined(__x86_64__) || defined(__i386__)
// For each set of 8 pixels (a bit each, set when the pixel is not white): the
// byte shuffle that packs their 16-bit positions to the front, and their count.
struct PackTables {
    std::uint8_t shuffle[256][16];
    std::uint8_t count[256];
};

constexpr PackTables MakePackTables() {
    PackTables tables{};
    for (int mask = 0; mask < 256; ++mask) {
        int k = 0;
        for (int j = 0; j < 8; ++j)
            if (mask & (1 << j)) {
                tables.shuffle[mask][2 * k] = std::uint8_t(2 * j);
                tables.shuffle[mask][2 * k + 1] = std::uint8_t(2 * j + 1);
                ++k;
            }
        for (int i = 2 * k; i < 16; ++i) tables.shuffle[mask][i] = 0x80;  // zero
        tables.count[mask] = std::uint8_t(k);
    }
    return tables;
}

constexpr PackTables kPackTables = MakePackTables();

// Packs the positions of the pixels of `mask` among 8 from index[n] on (the store
// writes 8 entries, beyond the count too).
__attribute__((target("ssse3"))) inline void Pack(__m128i positions, unsigned mask,
                                                  std::uint16_t* index, std::int32_t& n) {
    const __m128i shuffle =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPackTables.shuffle[mask]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(index + n), _mm_shuffle_epi8(positions, shuffle));
    n += kPackTables.count[mask];
}

// The same, 16 pixels at a time, writing up to 8 entries past the count: five times
// as fast as the plain loop, which takes a tenth of a recognition of 26 neurons on
// a 160 x 160 image.
__attribute__((target("ssse3"))) std::int32_t ListNonWhitePacked(const std::uint8_t* image,
                                                                 std::int32_t b0, std::int32_t b1,
                                                                 std::uint16_t* index,
                                                                 std::int32_t n) {
    const __m128i white = _mm_set1_epi8(-1);
    const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    std::int32_t p = b0;
    for (; p + 16 <= b1; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(image + p));
        const unsigned mask = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, white))) & 0xffffu;
        const __m128i first = _mm_add_epi16(_mm_set1_epi16(static_cast<short>(p)), lanes);
        Pack(first, mask & 0xffu, index, n);
        Pack(_mm_add_epi16(first, _mm_set1_epi16(8)), mask >> 8, index, n);
    }
    return ListNonWhitePlain(image, p, b1, index, n);
}

bool PacksPositions() {
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}
#else
constexpr auto ListNonWhitePacked = ListNonWhitePlain;
bool PacksPositions() { return false; }
#endif

// The pixels of one image that enter the sums. A white pixel's term is ±0, and
// adding ±0 to a float sum gives the same float (at most a zero's sign changes,
// which no output shows), so white pixels are left out wherever the weights they
// meet are finite; an infinite or NaN weight on a white pixel (0 x inf raises the
// invalid operation, 0 x NaN is NaN) makes its block summed over every pixel.
struct PixelPlan {
    const std::uint8_t* image = nullptr;
    std::int32_t pixels = 0;
    const LaneWeights* arranged = nullptr;  // the weights arranged for the lanes, or null
    bool listed = false;                    // false: every pixel of every block
    bool weightsFinite = false;             // known for the whole matrix: no check per block
    std::int32_t listedEnd[kMaxBlocks];     // per block, the end of its pixels in `index`
    std::uint16_t index[kMaxListed + 8];    // the non-white pixels, in pixel order

    PixelPlan(const std::uint8_t* image, std::int32_t pixels, bool weightsFinite)
        : image(image), pixels(pixels), weightsFinite(weightsFinite) {
        List();
        ChooseLanes();
    }

    void List() {
        if (pixels > kMaxListed) return;
        // An image with few white pixels is summed the plain way: the list and the
        // checks would cost more than the pixels they leave out. Counting first is
        // cheap (the count vectorises, the list does not).
        std::int32_t white = 0;
        for (std::int32_t p = 0; p < pixels; ++p) white += image[p] == 255;
        if (white < pixels / 8) return;
        const auto list = PacksPositions() ? ListNonWhitePacked : ListNonWhitePlain;
        std::int32_t n = 0;
        for (std::int32_t b0 = 0, block = 0; b0 < pixels; b0 += kBlock, ++block) {
            n = list(image, b0, std::min(b0 + kBlock, pixels), index, n);
            listedEnd[block] = n;
        }
        listed = true;
    }

    // The lanes the sums take. The lanes read every pixel's weights, the extended
    // path only the listed pixels' (once their block is checked): measured, the
    // lanes are faster down to an eighth of the pixels listed.
    LaneKind lanes = LaneKind::None;

    void ChooseLanes() {
        lanes = RecognitionLanes();
        if (listed && 8 * listedEnd[(pixels - 1) / kBlock] < pixels) lanes = LaneKind::None;
    }

    std::int64_t Work(std::int32_t neurons) const {
        const std::int32_t count = listed ? listedEnd[(pixels - 1) / kBlock] : pixels;
        return std::int64_t(neurons) * count;
    }
};

// The sums of G neurons whose blocks lie `stride` floats apart. Each sum is one
// serial chain, pixel after pixel; the G chains are only interleaved.
template <std::int32_t G>
void GroupSums(const PixelPlan& plan, const float* weights, std::size_t stride, float* sums) {
    float s[G] = {};
    const float* w[G];
    for (std::int32_t i = 0; i < G; ++i) w[i] = weights + std::size_t(i) * stride;
    const std::uint8_t* image = plan.image;
    const auto add = [&](std::int32_t p) __attribute__((always_inline)) {
        const long double darkness = static_cast<long double>(255 - image[p]);
#pragma GCC unroll 10
        for (std::int32_t i = 0; i < G; ++i) {
            const long double product = darkness * w[i][p];
            s[i] = static_cast<float>(product * kInverse255 + s[i]);
        }
    };
    if (!plan.listed) {
        for (std::int32_t p = 0; p < plan.pixels; ++p) add(p);
    } else {
        std::int32_t from = 0;
        for (std::int32_t b0 = 0, block = 0; b0 < plan.pixels; b0 += kBlock, ++block) {
            const std::int32_t b1 = std::min(b0 + kBlock, plan.pixels);
            const std::int32_t to = plan.listedEnd[block];
            bool finite = plan.weightsFinite;
            if (!finite) {
                finite = true;
                for (std::int32_t i = 0; i < G; ++i)
                    if (AnyNonFinite(w[i] + b0, b1 - b0)) finite = false;
            }
            if (finite) {
                for (std::int32_t i = from; i < to; ++i) add(plan.index[i]);
            } else {
                for (std::int32_t p = b0; p < b1; ++p) add(p);
            }
            from = to;
        }
    }
    for (std::int32_t i = 0; i < G; ++i) sums[i] = s[i];
}

void Sums(std::int32_t count, const PixelPlan& plan, const float* weights, std::size_t stride,
          float* sums) {
    switch (count) {
        case 1:
            GroupSums<1>(plan, weights, stride, sums);
            break;
        case 2:
            GroupSums<2>(plan, weights, stride, sums);
            break;
        case 3:
            GroupSums<3>(plan, weights, stride, sums);
            break;
        case 4:
            GroupSums<4>(plan, weights, stride, sums);
            break;
        case 5:
            GroupSums<5>(plan, weights, stride, sums);
            break;
        case 6:
            GroupSums<6>(plan, weights, stride, sums);
            break;
        case 7:
            GroupSums<7>(plan, weights, stride, sums);
            break;
        case 8:
            GroupSums<8>(plan, weights, stride, sums);
            break;
        case 9:
            GroupSums<9>(plan, weights, stride, sums);
            break;
        default:
            GroupSums<10>(plan, weights, stride, sums);
            break;
    }
}

// One neuron's sum in extended precision from pixel `from` on, carrying on from
// `s`: what the lanes leave. The blocks are summed as GroupSums sums them.
float ExtendedSumFrom(const PixelPlan& plan, const float* w, float s, std::int32_t from) {
    const std::uint8_t* image = plan.image;
    const auto add = [&](std::int32_t p) {
        const long double product = static_cast<long double>(255 - image[p]) * w[p];
        s = static_cast<float>(product * kInverse255 + s);
    };
    if (!plan.listed) {
        for (std::int32_t p = from; p < plan.pixels; ++p) add(p);
        return s;
    }
    std::int32_t i = 0;
    for (std::int32_t b0 = 0, block = 0; b0 < plan.pixels; b0 += kBlock, ++block) {
        const std::int32_t b1 = std::min(b0 + kBlock, plan.pixels);
        const std::int32_t to = plan.listedEnd[block];
        if (b1 > from) {
            const std::int32_t start = std::max(b0, from);
            if (plan.weightsFinite || !AnyNonFinite(w + start, b1 - start)) {
                for (; i < to; ++i)
                    if (plan.index[i] >= start) add(plan.index[i]);
            } else {
                for (std::int32_t p = start; p < b1; ++p) add(p);
            }
        }
        i = to;
    }
    return s;
}

// The groups of whole vectors, as even as possible, that the lanes sum neurons
// first .. first + count - 1 in: f(k, size) for each, in order.
template <typename F>
void ForEachLaneGroup(LaneKind lanes, std::int32_t first, std::int32_t count, F f) {
    const std::int32_t width = LaneWidth(lanes);
    const std::int32_t vectors = (count + width - 1) / width;
    const std::int32_t perGroup = LaneGroupNeurons(lanes) / width;
    const std::int32_t groups = (vectors + perGroup - 1) / perGroup;
    for (std::int32_t g = 0, k = first; g < groups; ++g) {
        const std::int32_t size = std::min(
            (vectors / groups + (g < vectors % groups ? 1 : 0)) * width, first + count - k);
        f(k, size);
        k += size;
    }
}

// GroupSums in lanes, for up to LaneGroupNeurons(kind) neurons: the same bits.
// Where the lanes stop, the sums go on in extended precision; the first time,
// `extended` is set and the fault flags are cleared (the lanes raise none).
void LaneGroupSums(LaneKind kind, const AnnModel& model, const PixelPlan& plan, std::int32_t first,
                   std::int32_t count, float* sums, bool& extended) {
    const float* blocks[kMaxLaneNeurons];
    for (std::int32_t i = 0; i < count; ++i) {
        blocks[i] = model.NeuronBlock(first + i);
        sums[i] = 0;
    }
    LaneSpan span{plan.image, blocks, count, 0, plan.pixels};
    if (plan.listed) {
        span.listed = plan.index;
        span.listedCount = plan.listedEnd[(plan.pixels - 1) / kBlock];
    }
    if (plan.arranged && kind == LaneKind::Avx512)
        if (const LaneWeights::Group* group = plan.arranged->Find(model, first, count)) {
            plan.arranged->Into(*group, span);
        }
    const LaneStop stop = SumInLanes(kind, span, sums);
    if (stop.pixel >= plan.pixels) return;
    if (!extended) ClearFloatFaults();
    extended = true;
    for (std::int32_t i = 0; i < count; ++i)
        sums[i] = ExtendedSumFrom(plan, blocks[i], sums[i], stop.pixel);
}

// The sums of neurons first .. first + count - 1. In extended precision, in groups
// as even as possible of at most kMaxGroup (10 neurons make one group, 26 give 9 +
// 9 + 8); in lanes, in groups of whole vectors as even as possible. Returns false
// when the arithmetic raised a fault (the flags are this thread's).
bool RangeSums(const AnnModel& model, const PixelPlan& plan, std::int32_t first, std::int32_t count,
               float* sums) {
    const LaneKind lanes = plan.lanes;
    if (lanes != LaneKind::None) {
        // The lanes raise no fault: the flags matter only where extended
        // precision went on after them.
        bool extended = false;
        ForEachLaneGroup(lanes, first, count, [&](std::int32_t k, std::int32_t size) {
            LaneGroupSums(lanes, model, plan, k, size, sums + (k - first), extended);
        });
        return !extended || !FloatFaultRaisedIn(sums[count - 1]);
    }
    ClearFloatFaults();
    const std::size_t stride = std::size_t(model.BlockSize());
    const std::int32_t groups = (count + kMaxGroup - 1) / kMaxGroup;
    for (std::int32_t g = 0, k = first; g < groups; ++g) {
        const std::int32_t size = count / groups + (g < count % groups ? 1 : 0);
        Sums(size, plan, model.NeuronBlock(k), stride, sums + (k - first));
        k += size;
    }
    return !FloatFaultRaisedIn(sums[count - 1]);
}

// Where the outputs go: the model's Output slots, or a caller's array.
struct OutputSlots {
    float* first;
    std::size_t stride;
    float& operator[](std::int32_t k) const { return first[std::size_t(k) * stride]; }
};

// The selection of the winner and the runner-up as the neurons come in order.
struct Selection {
    OutputSlots outputs;
    std::int32_t& runnerUp;
    float best = 0;
    float second = 0;
    std::int32_t winner = 0;

    void Offer(std::int32_t k, float sum) { Take(k, SigmoidOutput(sum)); }

    void Take(std::int32_t k, float o) {
        outputs[k] = o;
        // Quiet comparisons: a NaN output (from NaN weights) is simply never chosen.
        if (std::isgreater(o, best)) {
            second = best;
            runnerUp = winner;
            best = o;
            winner = k;
        }
        if (std::isgreater(o, second) && std::isless(o, best)) {
            second = o;
            runnerUp = k;
        }
    }

    // Offers neurons first .. first + count - 1 from their sums; when the sums
    // raised a fault, sums them again one at a time so that the neurons before the
    // faulty one take their outputs, then throws the fault.
    void OfferRange(const AnnModel& model, const PixelPlan& plan, std::int32_t first,
                    std::int32_t count, const float* sums, bool sound) {
        if (sound) {
            constexpr std::int32_t kAtOnce = 64;
            float outs[kAtOnce];
            for (std::int32_t i0 = 0; i0 < count; i0 += kAtOnce) {
                const std::int32_t n = std::min(kAtOnce, count - i0);
                SigmoidOutputs(sums + i0, outs, n);
                for (std::int32_t i = 0; i < n; ++i) Take(first + i0 + i, outs[i]);
            }
            return;
        }
        for (std::int32_t k = first; k < first + count; ++k) {
            float sum = 0;
            ClearFloatFaults();
            GroupSums<1>(plan, model.NeuronBlock(k), 0, &sum);
            ThrowOnFloatFaultIn(sum);
            Offer(k, sum);
        }
    }
};

// Every neuron's sum and the selection, shared among the threads of `shareOn` when
// it is given, on the caller alone otherwise.
std::int32_t SumAndSelect(const AnnModel& model, const PixelPlan& plan, OutputSlots outputs,
                          std::int32_t& runnerUp, WorkerPool* shareOn) {
    const std::int32_t count = model.ClassCount;
    Selection selection{outputs, runnerUp};
    const std::int32_t shares =
        shareOn == nullptr ? 1
                           : std::min(shareOn->Threads(), (count + kFullShare - 1) / kFullShare);
    if (shares <= 1) {
        // The flags are cleared and tested once per chunk of groups; the outputs of
        // a chunk are stored only once its sums are known to be sound.
        constexpr std::int32_t kChunk = kNeuronsAtOnce;
        for (std::int32_t first = 0; first < count; first += kChunk) {
            const std::int32_t size = std::min(kChunk, count - first);
            float sums[kChunk];
            const bool sound = RangeSums(model, plan, first, size, sums);
            selection.OfferRange(model, plan, first, size, sums, sound);
        }
    } else {
        // Each thread sums one share of the neurons; the selection then takes them
        // in order, as if one thread had summed them all.
        float sums[kMaxSharedNeurons];
        bool sound[kMaxSharedNeurons];
        const auto share = [&](std::int32_t s) {
            return s * (count / shares) + std::min(s, count % shares);
        };
        shareOn->Run(shares, [&](int s) {
            const std::int32_t first = share(s);
            sound[s] = RangeSums(model, plan, first, share(s + 1) - first, sums + first);
        });
        for (std::int32_t s = 0; s < shares; ++s) {
            const std::int32_t first = share(s);
            selection.OfferRange(model, plan, first, share(s + 1) - first, sums + first, sound[s]);
        }
    }
    return selection.winner;
}

// A large recognition's neurons are shared among the pool's threads when the pool
// finds that it pays.
std::int32_t RecognizePlanned(const AnnModel& model, const PixelPlan& plan, OutputSlots outputs,
                              std::int32_t& runnerUp, WorkerPool& pool) {
    const std::int32_t count = model.ClassCount;
    const std::int64_t work = plan.Work(count);
    const bool large =
        count <= kMaxSharedNeurons && count >= 2 * kMinShare && work >= kParallelWork;
    if (!large) return SumAndSelect(model, plan, outputs, runnerUp, nullptr);
    return pool.Choose(SharedJob::Recognition, work, [&](bool share) {
        return SumAndSelect(model, plan, outputs, runnerUp, share ? &pool : nullptr);
    });
}

std::int32_t RecognizeInModel(AnnModel& model, ListKind list, std::int32_t index, WorkerPool& pool,
                              const LaneWeights* arranged) {
    if (model.ClassCount == 0) return model.Winner = 0;
    PixelPlan plan(model.Image(list, index), model.PixelCount(), false);
    plan.arranged = arranged;
    const OutputSlots outputs{&model.Output(0), std::size_t(model.BlockSize())};
    model.Winner = RecognizePlanned(model, plan, outputs, model.RunnerUp, pool);
    return model.Winner;
}

// The output from an estimate of the sigmoid within 2^-46 of it (relatively), or
// from the extended sigmoid: when everything within 2^-44 of the estimate rounds to
// one float, that float is also the extended result's.
float OutputFrom(double estimate, float sum) {
    const float low = static_cast<float>(estimate * (1 - 0x1p-44));
    const float high = static_cast<float>(estimate * (1 + 0x1p-44));
    if (low == high) return low;
    return static_cast<float>(Sigmoid(sum));
}

}  // namespace

float SigmoidOutput(float sum) {
    const double negated = -static_cast<double>(sum);
    // The double computation is within about 2^-50 of the extended one (a few
    // roundings of 2^-53 each).
    if (std::islessequal(negated, kExponentialLimit))
        return OutputFrom(1.0 / (1.0 + std::exp(negated)), sum);
    return static_cast<float>(Sigmoid(sum));
}

void SigmoidOutputs(const float* sums, float* outputs, std::int32_t count) {
    if (RecognitionLanes() != LaneKind::Avx512) {
        for (std::int32_t i = 0; i < count; ++i) outputs[i] = SigmoidOutput(sums[i]);
        return;
    }
    constexpr std::int32_t kAtOnce = 64;
    double estimates[kAtOnce];
    for (std::int32_t first = 0; first < count; first += kAtOnce) {
        const std::int32_t n = std::min(kAtOnce, count - first);
        SigmoidEstimatesAvx512(sums + first, estimates, n);
        for (std::int32_t i = 0; i < n; ++i)
            outputs[first + i] = std::isnan(estimates[i])
                                     ? static_cast<float>(Sigmoid(sums[first + i]))
                                     : OutputFrom(estimates[i], sums[first + i]);
    }
}

long double Sigmoid(float x) {
    const double negated = -static_cast<double>(x);
    // Quiet comparisons: a NaN sum (from NaN weights) gives NaN and no fault.
    if (!std::isgreater(negated, kExponentialLimit)) return 1.0L / (1.0L + expl(negated));
    // The exponential of such an argument lies beyond any double: it counts as
    // infinity and the result is 0, with no fault left behind.
    std::fexcept_t saved;
    std::fegetexceptflag(&saved, FE_ALL_EXCEPT);
    const long double e = expl(negated);
    if (std::isgreater(e, static_cast<long double>(DBL_MAX))) {
        std::fesetexceptflag(&saved, FE_ALL_EXCEPT);
        return 0.0L;
    }
    return 1.0L / (1.0L + e);
}

std::int32_t Recognize(AnnModel& model, ListKind list, std::int32_t index, WorkerPool& pool,
                       const LaneWeights* arranged) {
    return RecognizeInModel(model, list, index, pool, arranged ? arranged : KeptArrangement(model));
}

const LaneWeights* KeptArrangement(AnnModel& model) {
    // First, as every recognition of unchanged weights asks: a copy is only ever
    // made for the double lanes, whose kernel checks the kind again.
    if (const LaneWeights* kept = model.Weights.Arranged()) return kept;
    if (RecognitionLanes() != LaneKind::Avx512 || model.ClassCount == 0) return nullptr;
    const double bytes =
        double(LaneRowWidth(model.ClassCount)) * model.PixelCount() * sizeof(double);
    // Beyond this the copy would hold more memory than it saves time for.
    constexpr double kMostKeptBytes = 256.0 * 1024 * 1024;
    if (bytes > kMostKeptBytes) return nullptr;
    // A copy that stays in the second-level cache costs about what a recognition's
    // own arrangement chunk by chunk does, and is made at once. A larger one is
    // made at the second recognition of the same weights, so that a loop that
    // learns after every recognition does not write it out each time.
    if (!model.Weights.MetBefore() && bytes > double(LaneWeights::kMostWideBytes)) return nullptr;
    try {
        std::shared_ptr<LaneWeights> made = model.Weights.TakeSpare();
        if (!made) made = std::make_shared<LaneWeights>();
        made->Make(std::as_const(model));
        model.Weights.KeepArranged(made);
        return made.get();
    } catch (const std::bad_alloc&) {
        return nullptr;  // the recognition arranges its chunks itself, as without a copy
    }
}

namespace {

// `count` elements of `storage` from an address aligned to 64 bytes (left as they
// were where the storage already has the size: the caller writes them all).
template <typename T>
T* Aligned(std::vector<T>& storage, std::size_t count) {
    if (storage.size() != count + 64 / sizeof(T)) storage.resize(count + 64 / sizeof(T));
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(storage.data());
    return storage.data() + ((64 - at % 64) % 64) / sizeof(T);
}

}  // namespace

void LaneWeights::Make(const AnnModel& model) {
    classes_ = model.ClassCount;
    pixels_ = model.PixelCount();
    groups_.clear();
    rows_ = nullptr;
    wideRows_ = nullptr;
    if (RecognitionLanes() != LaneKind::Avx512 || classes_ == 0 || pixels_ == 0) return;
    std::size_t rows = 0, largest = 0;
    for (std::int32_t first = 0; first < classes_; first += kNeuronsAtOnce)
        ForEachLaneGroup(LaneKind::Avx512, first, std::min(kNeuronsAtOnce, classes_ - first),
                         [&](std::int32_t k, std::int32_t size) {
                             groups_.push_back(Group{k, size, rows, largest});
                             rows += std::size_t(LaneRowWidth(size)) * std::size_t(pixels_);
                             largest += std::size_t(LaneLargestCount(size, pixels_));
                         });
    const bool wide = rows * sizeof(double) <= kMostWideBytes;
    if (wide ? !storage_.empty() : !wideStorage_.empty()) {
        storage_ = {};
        wideStorage_ = {};
    }
    if (wide)
        rows_ = nullptr, wideRows_ = Aligned(wideStorage_, rows);
    else
        rows_ = Aligned(storage_, rows), wideRows_ = nullptr;
    largest_.resize(largest);
    for (const Group& group : groups_) {
        const float* blocks[kMaxLaneNeurons];
        for (std::int32_t i = 0; i < group.count; ++i)
            blocks[i] = model.NeuronBlock(group.first + i);
        const LaneSpan span{nullptr, blocks, group.count, 0, pixels_};
        if (wide)
            RearrangeInLanes(span, wideRows_ + group.rows, largest_.data() + group.largest);
        else
            RearrangeInLanes(span, rows_ + group.rows, largest_.data() + group.largest);
    }
}

void LaneWeights::Into(const Group& group, LaneSpan& span) const {
    if (wideRows_)
        span.wideRows = wideRows_ + group.rows;
    else
        span.rows = rows_ + group.rows;
    span.largest = largest_.data() + group.largest;
}

const LaneWeights::Group* LaneWeights::Find(const AnnModel& model, std::int32_t first,
                                            std::int32_t count) const {
    if ((rows_ == nullptr && wideRows_ == nullptr) || model.ClassCount != classes_ ||
        model.PixelCount() != pixels_)
        return nullptr;
    for (const Group& group : groups_)
        if (group.first == first && group.count == count) return &group;
    return nullptr;
}

std::int32_t RecognizeImage(const AnnModel& model, const std::uint8_t* image, float* outputs,
                            std::int32_t& runnerUp, WeightCheck check,
                            const LaneWeights* arranged) {
    if (model.ClassCount == 0) return 0;
    PixelPlan plan(image, model.PixelCount(), check == WeightCheck::KnownFinite);
    plan.arranged = arranged;
    return SumAndSelect(model, plan, OutputSlots{outputs, 1}, runnerUp, nullptr);
}

bool PixelWeightsFinite(const AnnModel& model) {
    for (std::int32_t k = 0; k < model.ClassCount; ++k)
        if (AnyNonFinite(model.NeuronBlock(k), model.PixelCount())) return false;
    return true;
}

}  // namespace formes
