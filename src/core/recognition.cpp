#include "recognition.h"

#include <cfenv>
#include <cfloat>
#include <cmath>

#include "fp_order.h"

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

// One neuron's sum, one pixel after the other; used when a group raised a fault,
// to find the neuron that raised it.
float NeuronSum(const std::uint8_t* image, const float* weights, std::int32_t pixels) {
    float sum = 0;
    for (std::int32_t p = 0; p < pixels; ++p) {
        const long double product = static_cast<long double>(255 - image[p]) * weights[p];
        sum = static_cast<float>(product * kInverse255 + sum);
    }
    return sum;
}

// The sums of G neurons whose blocks lie `stride` floats apart. Each sum is the same
// serial chain as in NeuronSum; the chains are only interleaved.
template <std::int32_t G>
void GroupSums(const std::uint8_t* image, const float* weights, std::size_t stride,
               std::int32_t pixels, float* sums) {
    float s[G] = {};
    const float* w[G];
    for (std::int32_t i = 0; i < G; ++i) w[i] = weights + std::size_t(i) * stride;
    for (std::int32_t p = 0; p < pixels; ++p) {
        const long double darkness = static_cast<long double>(255 - image[p]);
#pragma GCC unroll 10
        for (std::int32_t i = 0; i < G; ++i) {
            const long double product = darkness * w[i][p];
            s[i] = static_cast<float>(product * kInverse255 + s[i]);
        }
    }
    for (std::int32_t i = 0; i < G; ++i) sums[i] = s[i];
}

void Sums(std::int32_t count, const std::uint8_t* image, const float* weights, std::size_t stride,
          std::int32_t pixels, float* sums) {
    switch (count) {
        case 1:
            GroupSums<1>(image, weights, stride, pixels, sums);
            break;
        case 2:
            GroupSums<2>(image, weights, stride, pixels, sums);
            break;
        case 3:
            GroupSums<3>(image, weights, stride, pixels, sums);
            break;
        case 4:
            GroupSums<4>(image, weights, stride, pixels, sums);
            break;
        case 5:
            GroupSums<5>(image, weights, stride, pixels, sums);
            break;
        case 6:
            GroupSums<6>(image, weights, stride, pixels, sums);
            break;
        case 7:
            GroupSums<7>(image, weights, stride, pixels, sums);
            break;
        case 8:
            GroupSums<8>(image, weights, stride, pixels, sums);
            break;
        case 9:
            GroupSums<9>(image, weights, stride, pixels, sums);
            break;
        default:
            GroupSums<10>(image, weights, stride, pixels, sums);
            break;
    }
}

// The selection of the winner and the runner-up as the neurons come in order; each
// output goes to `store`, the runner-up is updated in place.
template <class StoreOutput>
struct Selection {
    std::int32_t& runnerUp;
    StoreOutput store;
    float best = 0;
    float second = 0;
    std::int32_t winner = 0;

    void Offer(std::int32_t k, float sum) {
        const float o = SigmoidOutput(sum);
        store(k, o);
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
};

// Runs every neuron of `model` on `image` and returns the winner; the one loop
// behind Recognize and RecognizeImage, which differ only in where outputs go.
template <class StoreOutput>
std::int32_t RunNeurons(const AnnModel& model, const std::uint8_t* image, std::int32_t& runnerUp,
                        StoreOutput store) {
    const std::int32_t pixels = model.PixelCount();
    const std::size_t stride = std::size_t(model.BlockSize());
    const std::int32_t count = model.ClassCount;

    // Groups as even as possible: 10 neurons make one group, 26 give 9 + 9 + 8.
    const std::int32_t groups = (count + kMaxGroup - 1) / kMaxGroup;
    Selection<StoreOutput> selection{runnerUp, store};
    std::int32_t g = 0;
    std::int32_t first = 0;
    while (g < groups) {
        // The flags are cleared and tested once per chunk of groups; the outputs of
        // a chunk are stored only once its sums are known to be sound.
        float sums[kChunkGroups * kMaxGroup];
        const std::int32_t chunkFirst = first;
        ClearFloatFaults();
        for (std::int32_t c = 0; c < kChunkGroups && g < groups; ++c, ++g) {
            const std::int32_t size = count / groups + (g < count % groups ? 1 : 0);
            Sums(size, image, model.NeuronBlock(first), stride, pixels,
                 sums + (first - chunkFirst));
            first += size;
        }
        if (!FloatFaultRaisedIn(sums)) {
            for (std::int32_t k = chunkFirst; k < first; ++k)
                selection.Offer(k, sums[k - chunkFirst]);
            continue;
        }
        // Redo the chunk one neuron at a time: the neurons before the faulty one
        // take their outputs, then the fault is thrown.
        for (std::int32_t k = chunkFirst; k < first; ++k) {
            ClearFloatFaults();
            const float sum = NeuronSum(image, model.NeuronBlock(k), pixels);
            ThrowOnFloatFaultIn(sum);
            selection.Offer(k, sum);
        }
    }
    return selection.winner;
}

}  // namespace

float SigmoidOutput(float sum) {
    const double negated = -static_cast<double>(sum);
    if (std::islessequal(negated, kExponentialLimit)) {
        // The double computation is within about 2^-50 of the extended one (a few
        // roundings of 2^-53 each); when everything within 2^-44 of it rounds to one
        // float, that float is also the extended result's.
        const double estimate = 1.0 / (1.0 + std::exp(negated));
        const float low = static_cast<float>(estimate * (1 - 0x1p-44));
        const float high = static_cast<float>(estimate * (1 + 0x1p-44));
        if (low == high) return low;
    }
    return static_cast<float>(Sigmoid(sum));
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

std::int32_t Recognize(AnnModel& model, ListKind list, std::int32_t index) {
    const std::int32_t winner =
        RunNeurons(model, model.Image(list, index), model.RunnerUp,
                   [&model](std::int32_t k, float o) { model.Output(k) = o; });
    model.Winner = winner;
    return winner;
}

std::int32_t RecognizeImage(const AnnModel& model, const std::uint8_t* image, float* outputs,
                            std::int32_t& runnerUp) {
    return RunNeurons(model, image, runnerUp,
                      [outputs](std::int32_t k, float o) { outputs[k] = o; });
}

}  // namespace formes
