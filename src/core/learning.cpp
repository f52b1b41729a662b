#include "learning.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "fp_status.h"
#include "learning_lanes.h"
#include "recognition.h"
#include "worker_pool.h"

namespace formes {

namespace {

constexpr long double kInverse255 = 1.0L / 255;
constexpr long double kOneThird = 1.0L / 3;

// ---- The rules, each written once ----

// w rounded to float; checked, a fault in forming it throws before it is used.
template <bool Checked>
inline float Rounded(long double w) {
    const float rounded = static_cast<float>(w);
    if constexpr (Checked) ThrowOnFloatFaultIn(rounded);
    return rounded;
}

// The clamp: a weight that is not >= -1 (a NaN too) becomes -1, one above 1 becomes
// 1. maxss and minss do exactly that without a branch (a NaN gives the second
// operand, -1), but they raise the invalid flag for a NaN: unchecked, that only
// sends the run to be done again checked, where a NaN is taken first, quietly.
template <bool Checked>
inline float Clamp(float w) {
    if constexpr (Checked)
        if (std::isnan(w)) return -1.0f;
    const __m128 low = _mm_max_ss(_mm_set_ss(w), _mm_set_ss(-1.0f));
    return _mm_cvtss_f32(_mm_min_ss(low, _mm_set_ss(1.0f)));
}

// The continuity hold of w against its neighbour n: below n + L when n < w, above
// n - L otherwise, with the sums in extended precision and quiet comparisons.
// Unchecked, the same is decided without a branch, in double: n and L are floats,
// so n ± L rounded to double and then to float gives the float of the extended
// sum (the two differ only when a tiny L lies far below n's last bit, where both
// round to n), and a comparison with the float w that the rounding turns into an
// equality leaves w either way. Both bounds are formed and compared with
// signalling comparisons: a flag that raises (a NaN, inf - inf in the bound not
// taken) only sends the run to be done again checked, which is the rule as worded.
template <bool Checked>
inline float Hold(float w, float n, float limit) {
    if constexpr (Checked) {
        if (std::isless(n, w)) {
            const long double bound = static_cast<long double>(n) + limit;
            ThrowOnFloatFaultIn(bound);
            if (!std::isgreaterequal(bound, static_cast<long double>(w))) w = Rounded<true>(bound);
        } else {
            const long double bound = static_cast<long double>(n) - limit;
            ThrowOnFloatFaultIn(bound);
            if (!std::islessequal(bound, static_cast<long double>(w))) w = Rounded<true>(bound);
        }
        return w;
    } else {
        const __m128d wide = _mm_set_sd(w);
        const __m128d neighbour = _mm_set_sd(n);
        const __m128d l = _mm_set_sd(limit);
        const __m128d below = _mm_cmplt_sd(neighbour, wide);
        const __m128d high = _mm_add_sd(neighbour, l);
        const __m128d low = _mm_sub_sd(neighbour, l);
        const __m128d bound = _mm_or_pd(_mm_and_pd(below, high), _mm_andnot_pd(below, low));
        const __m128d inside = _mm_or_pd(_mm_and_pd(below, _mm_cmpge_sd(bound, wide)),
                                         _mm_andnot_pd(below, _mm_cmple_sd(bound, wide)));
        const __m128d held = _mm_or_pd(_mm_and_pd(inside, wide), _mm_andnot_pd(inside, bound));
        return _mm_cvtss_f32(_mm_cvtsd_ss(_mm_setzero_ps(), held));
    }
}

// Index of the weight that pixel (column, row) is held against, or -1 for none.
inline std::int32_t NeighbourIndex(std::int32_t column, std::int32_t row, std::int32_t width,
                                   std::int32_t height) {
    if (row > 0) return (row - 1) * width + column;
    if (height >= 2) return width + column;
    if (width >= 2 && column == 0) return 1;
    if (width >= 2 && column == width - 1) return width - 2;
    return -1;
}

// The constraint of weight j of a block: the clamp, then, when continuity is on
// and the pixel has a neighbour, the hold. Checked, the clamped weight is written
// before the hold, so that a fault in the hold leaves it.
template <bool Checked>
inline float Constrained(float w, float* block, std::int32_t j, std::int32_t neighbour,
                         const Continuity& continuity) {
    w = Clamp<Checked>(w);
    if constexpr (Checked) block[j] = w;
    if (continuity.enabled && neighbour >= 0)
        w = Hold<Checked>(w, block[neighbour], continuity.limit);
    return w;
}

// The two changes of one weight and its constraint. Checked, every value is
// written as soon as it is formed, so that a fault leaves the changes before it.
template <bool Checked, bool Subtract>
inline void ChangeWeight(float* block, std::int32_t j, long double first, long double second,
                         std::int32_t neighbour, const Continuity& continuity) {
    float w = block[j];
    w = Rounded<Checked>(Subtract ? w - first : w + first);
    if constexpr (Checked) block[j] = w;
    w = Rounded<Checked>(Subtract ? w - second : w + second);
    if constexpr (Checked) block[j] = w;
    block[j] = Constrained<Checked>(w, block, j, neighbour, continuity);
}

// The products of one pixel, each formed left to right as the rule reads:
// d x t x 1/3 and d x t from the darkness, c x t x 3 and c x t x 0.5 from the
// contrast.
struct PixelProducts {
    long double strongDarkness, weakDarkness, strongContrast, weakContrast;
};

// The products formed for every pixel (small images).
struct FormedProducts {
    float t;
    PixelProducts operator()(std::int32_t p, std::int32_t r) const {
        const long double darkness = (255 - p) * kInverse255;
        const long double contrast = (r - p) * kInverse255;
        const long double dt = darkness * t;
        const long double ct = contrast * t;
        return {dt * kOneThird, dt, ct * 3.0f, ct * 0.5f};
    }
};

// The same products looked up, by grey level and by grey difference, in tables
// formed once per step (large images).
struct TabledProducts {
    long double darkness[256][2];
    long double contrast[511][2];  // index: r - p + 255

    explicit TabledProducts(float t) {
        const FormedProducts formed{t};
        for (std::int32_t p = 0; p < 256; ++p) {
            const PixelProducts products = formed(p, p);
            darkness[p][0] = products.strongDarkness;
            darkness[p][1] = products.weakDarkness;
        }
        for (std::int32_t difference = -255; difference <= 255; ++difference) {
            const PixelProducts products = formed(255, 255 + difference);
            contrast[difference + 255][0] = products.strongContrast;
            contrast[difference + 255][1] = products.weakContrast;
        }
    }
    PixelProducts operator()(std::int32_t p, std::int32_t r) const {
        const long double(&d)[2] = darkness[p];
        const long double(&c)[2] = contrast[r - p + 255];
        return {d[0], d[1], c[0], c[1]};
    }
};

// Below this many pixels the tables cost more than they save.
constexpr std::int32_t kPixelsForTables = 1024;

// What one step works on.
struct Step {
    const std::uint8_t* image;
    const std::uint8_t* reference;  // the weakened neuron's class image
    float* strong;
    float* weak;
    std::int32_t width, height;
    Continuity continuity;
    float t;
};

// The six changes of pixels x0 .. x1 - 1 of rows y0 .. y1 - 1, row after row.
template <bool Checked, typename Products>
void LearnRect(const Step& step, const Products& products, std::int32_t y0, std::int32_t y1,
               std::int32_t x0, std::int32_t x1) {
    for (std::int32_t y = y0; y < y1; ++y) {
        for (std::int32_t x = x0; x < x1; ++x) {
            const std::int32_t j = y * step.width + x;
            const std::int32_t neighbour =
                step.continuity.enabled ? NeighbourIndex(x, y, step.width, step.height) : -1;
            const PixelProducts q = products(step.image[j], step.reference[j]);
            ChangeWeight<Checked, false>(step.strong, j, q.strongDarkness, q.strongContrast,
                                         neighbour, step.continuity);
            // Read after the write above: S and D may be one neuron.
            ChangeWeight<Checked, true>(step.weak, j, q.weakDarkness, q.weakContrast, neighbour,
                                        step.continuity);
        }
    }
}

// Whether the unchecked changes go in double lanes: not for a NaN step size or
// limit, nor for a single row held along itself, pixel by pixel.
bool InLanes(const Step& step) {
    const bool held = step.continuity.enabled;
    return LanesFit(step.t, held, step.continuity.limit) && !(held && step.height < 2);
}

// The unchecked changes of pixels j0 .. j1 - 1 in double lanes, four at a time,
// each held (with continuity) against the weight `offset` further in its block;
// the groups the lanes leave and the pixels after the last group in extended.
template <typename Products>
void LearnRunInLanes(const Step& step, const Products& products, LaneRow& lanes, std::int32_t j0,
                     std::int32_t j1, std::int32_t offset) {
    lanes.neighbourOffset = offset;
    std::int32_t j = j0;
    while (true) {
        j = LearnInLanes(lanes, j, j1);
        const std::int32_t end = std::min(j1, j + 4);
        // A group may span two rows: pixel by pixel.
        for (; j < end; ++j) {
            const std::int32_t y = j / step.width, x = j % step.width;
            LearnRect<false>(step, products, y, y + 1, x, x + 1);
        }
        if (j >= j1) return;
    }
}

// The unchecked changes of a rectangle, in double lanes where they fit. Whole rows
// go as one run of pixels (each held against the row above, whose weights come
// first), the first row apart when held (against the second row).
template <typename Products>
void LearnRectUnchecked(const Step& step, const Products& products, std::int32_t y0,
                        std::int32_t y1, std::int32_t x0, std::int32_t x1) {
    if (!InLanes(step)) {
        LearnRect<false>(step, products, y0, y1, x0, x1);
        return;
    }
    const bool held = step.continuity.enabled;
    const std::int32_t width = step.width;
    LaneRow lanes{step.image, step.reference,       step.strong, step.weak, held,
                  0,          step.continuity.limit};
    SetLaneFactors(lanes, step.t);
    const bool wholeRows = x0 == 0 && x1 == width && (!held || width >= 4);
    for (std::int32_t y = y0; y < y1; ++y) {
        const std::int32_t offset = held ? (y > 0 ? -width : width) : 0;
        if (wholeRows && (!held || y > 0)) {
            LearnRunInLanes(step, products, lanes, y * width, y1 * width, offset);
            return;
        }
        LearnRunInLanes(step, products, lanes, y * width + x0, y * width + x1, offset);
    }
}

// The pixels whose weights are saved aside before a run of changes.
constexpr std::int32_t kRunPixels = 1024;

// The step over the whole image, in runs of rows (or of pixels, for rows longer than
// a run). The fault flags are tested once per run;
// on a fault the run's weights are put back and the run is done again change by
// change, so that the fault surfaces at the very change that raised it with
// everything before it done.
template <typename Products>
void LearnRegion(const Step& step, const Products& products) {
    const std::int32_t y0 = 0, y1 = step.height, x0 = 0, x1 = step.width;
    const std::int32_t columns = x1 - x0;
    const std::int32_t rowsPerRun = std::max(1, kRunPixels / columns);
    const std::int32_t runColumns = std::min(columns, kRunPixels);
    float savedStrong[kRunPixels];
    float savedWeak[kRunPixels];
    for (std::int32_t ya = y0; ya < y1; ya += rowsPerRun) {
        const std::int32_t yb = std::min(y1, ya + rowsPerRun);
        for (std::int32_t xa = x0; xa < x1; xa += runColumns) {
            const std::int32_t xb = std::min(x1, xa + runColumns);
            const std::int32_t n = xb - xa;
            // Whole rows lie in one piece.
            const std::int32_t pieces = n == step.width ? 1 : yb - ya;
            const std::int32_t pieceLength = n == step.width ? n * (yb - ya) : n;
            for (std::int32_t y = ya; y < ya + pieces; ++y) {
                const std::int32_t j = y * step.width + xa;
                std::copy_n(step.strong + j, pieceLength, savedStrong + (y - ya) * n);
                std::copy_n(step.weak + j, pieceLength, savedWeak + (y - ya) * n);
            }
            LearnRectUnchecked(step, products, ya, yb, xa, xb);
            if (!FloatFaultRaisedIn(step.weak[yb * step.width - 1])) continue;
            // S and D may be one neuron: the weakened weights go back last, as they
            // were read last (both copies are the same then).
            for (std::int32_t y = ya; y < yb; ++y) {
                const std::int32_t j = y * step.width + xa;
                std::copy_n(savedStrong + (y - ya) * n, n, step.strong + j);
                std::copy_n(savedWeak + (y - ya) * n, n, step.weak + j);
            }
            ClearFloatFaults();
            LearnRect<true>(step, products, ya, yb, xa, xb);
            // Flags raised only on the way (none reached a weight): nothing to throw.
            ClearFloatFaults();
        }
    }
}

// Steps of this many pixels or more are shared among the pool's threads, in shares
// of at least kPixelsPerShare.
constexpr std::int32_t kParallelPixels = 8192;
constexpr std::int32_t kPixelsPerShare = 2048;

// Whether a step can be shared: without continuity no pixel depends on another, so
// the rows are shared; with it a weight depends only on the weight above it (below,
// on the first row), so the columns are shared, in images of two rows or more.
bool Shareable(const Step& step) { return !step.continuity.enabled || step.height >= 2; }

// The weights saved before a shared step, kept for the next step of this thread.
std::vector<float>& SavedWeights() {
    thread_local std::vector<float> saved;
    return saved;
}

// The step shared among the pool's threads, each share over its rectangle,
// unchecked, its weights saved first. When any share raised a fault flag, every
// rectangle is put back and the step is done again on this thread, run by run, so
// that the fault surfaces where the serial step would raise it.
template <typename Products>
void LearnShared(const Step& step, const Products& products, WorkerPool& pool) {
    const bool byColumns = step.continuity.enabled;
    // Columns go in fours, the lanes' groups, so that no share ends a row with
    // pixels changed one by one (but the last, for a width not a multiple of 4).
    const std::int32_t unit = byColumns && InLanes(step) ? 4 : 1;
    const std::int32_t extent = ((byColumns ? step.width : step.height) + unit - 1) / unit;
    const std::int32_t pixels = step.width * step.height;
    const std::int32_t shares =
        std::min({2 * pool.Threads(), pixels / kPixelsPerShare, extent, WorkerPool::kMaxTasks});
    struct Rect {
        std::int32_t y0, y1, x0, x1;
    };
    const auto rect = [&](std::int32_t share) {
        const std::int32_t a = share * (extent / shares) + std::min(share, extent % shares);
        const std::int32_t b = a + extent / shares + (share < extent % shares ? 1 : 0);
        return byColumns ? Rect{0, step.height, a * unit, std::min(step.width, b * unit)}
                         : Rect{a, b, 0, step.width};
    };
    // Each weight has its own place in `saved`: the strengthened block, then the
    // weakened one (the same weights twice when S and D are one neuron).
    std::vector<float>& saved = SavedWeights();
    saved.resize(2 * std::size_t(pixels));
    const auto copy = [&](const Rect& r, bool back) {
        const std::size_t n = std::size_t(r.x1 - r.x0);
        float* const blocks[] = {step.strong, step.weak};
        for (std::size_t b = 0; b < 2; ++b)
            for (std::int32_t y = r.y0; y < r.y1; ++y) {
                const std::size_t j = std::size_t(y) * std::size_t(step.width) + r.x0;
                float* kept = saved.data() + b * std::size_t(pixels) + j;
                if (back)
                    std::copy_n(kept, n, blocks[b] + j);
                else
                    std::copy_n(blocks[b] + j, n, kept);
            }
    };
    std::atomic<bool> faulted{false};
    pool.Run(shares, [&](int share) {
        const Rect r = rect(share);
        copy(r, false);
        ClearFloatFaults();
        LearnRectUnchecked(step, products, r.y0, r.y1, r.x0, r.x1);
        if (FloatFaultRaisedIn(step.weak[r.y0 * step.width + r.x0]))
            faulted.store(true, std::memory_order_relaxed);
    });
    if (!faulted.load(std::memory_order_relaxed)) return;
    for (std::int32_t share = 0; share < shares; ++share) copy(rect(share), true);
    ClearFloatFaults();
    LearnRegion(step, products);
}

// The step size t = Sigmoid(z) x 0.2 - 0.1 rounded to float: through the double
// exponential when its error bounds round to one float, in extended otherwise.
float StepSize(float z) {
    const double negated = -static_cast<double>(z);
    if (std::islessequal(negated, 700.0)) {
        // The double sigmoid lies within about 2^-50 of the extended one, and the
        // scaling and shift add a few roundings of 2^-53; 2^-46 bounds them all.
        const double estimate = (1.0 / (1.0 + std::exp(negated))) * 0.2 - 0.1;
        const float low = static_cast<float>(estimate - 0x1p-46);
        const float high = static_cast<float>(estimate + 0x1p-46);
        if (low == high) return low;
    }
    return static_cast<float>(Sigmoid(z) * 0.2L - 0.1);
}

}  // namespace

void ConstrainWeight(AnnModel& model, std::int32_t neuron, std::int32_t column, std::int32_t row,
                     Continuity continuity) {
    ClearFloatFaults();
    float* block = model.NeuronBlock(neuron);
    const std::int32_t j = row * model.ShapeWidth + column;
    const std::int32_t neighbour = NeighbourIndex(column, row, model.ShapeWidth, model.ShapeHeight);
    block[j] = Constrained<true>(block[j], block, j, neighbour, continuity);
}

namespace {

// The step over the whole image: a large one shared among the pool's threads when
// the pool finds that it pays.
template <typename Products>
void LearnWith(const Step& step, const Products& products, WorkerPool& pool) {
    const std::int32_t pixels = step.width * step.height;
    if (pixels < kParallelPixels || !Shareable(step)) return LearnRegion(step, products);
    pool.Choose(SharedJob::LearningStep, pixels, [&](bool share) {
        if (share)
            LearnShared(step, products, pool);
        else
            LearnRegion(step, products);
    });
}

}  // namespace

void LearnStep(AnnModel& model, ListKind list, std::int32_t index, std::int32_t expected,
               Continuity continuity, WorkerPool& pool) {
    const std::int32_t f = model.Winner;
    const std::int32_t g = SafeRunnerUp(model);
    ClearFloatFaults();

    // Roles: S is strengthened, D weakened; z grows with how badly the margin fails.
    std::int32_t strengthened = 0;
    std::int32_t weakened = 0;
    long double zExtended = 0;
    const long double winnerOutput = model.Output(f);
    if (expected == f) {
        strengthened = f;
        weakened = g;
        const long double margin = (winnerOutput - model.Output(g)) + 0.01;
        zExtended = (1.0f - margin) * 25.0f;
    } else {
        strengthened = expected;
        weakened = f;
        const long double margin = (winnerOutput - model.Output(expected)) + 0.01;
        zExtended = margin * 25.0f;
    }
    const float z = static_cast<float>(zExtended);
    ThrowOnFloatFaultIn(z);
    const float t = StepSize(z);
    ThrowOnFloatFaultIn(t);

    // The reference is the weakened neuron's class image, whichever list is learned.
    const Step step{model.Image(list, index),
                    model.Image(ListKind::Classes, weakened),
                    model.NeuronBlock(strengthened),
                    model.NeuronBlock(weakened),
                    model.ShapeWidth,
                    model.ShapeHeight,
                    continuity,
                    t};
    // The lanes form their own products: those of the extended changes are then
    // needed only for the few groups the lanes leave, and are formed for each.
    if (!InLanes(step) && model.PixelCount() >= kPixelsForTables)
        LearnWith(step, TabledProducts(t), pool);
    else
        LearnWith(step, FormedProducts{t}, pool);
}

}  // namespace formes
