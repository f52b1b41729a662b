#pragma once
// The forward pass of the one-layer network.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ann_model.h"
#include "worker_pool.h"

namespace formes {

struct LaneSpan;

// 1 / (1 + e^-x) in extended precision, unrounded. The exponential's overflow
// (x below about -709.78) is not an error: it counts as infinity and gives 0.
long double Sigmoid(float x);

// Sigmoid(sum) rounded to float, the neuron's stored output: the same bits, most of
// the time without the slow extended exponential.
float SigmoidOutput(float sum);

// SigmoidOutput of each of `count` sums into outputs, the same bits, side by side
// where the processor has the double lanes.
void SigmoidOutputs(const float* sums, float* outputs, std::int32_t count);

// A model's pixel weights arranged for the recognition lanes, pixel after pixel,
// which every recognition of the same weights would otherwise arrange again (the
// double lanes only: elsewhere it stays empty and changes nothing). It copies the
// weights as they were when made: the caller makes it again once any weight, the
// neurons or the image size change. A recognition that does not find its neurons
// arranged here (another lane kind, other counts) arranges them itself.
class LaneWeights {
  public:
    // Rows of doubles spare the steps a conversion while they stay in the
    // second-level cache; beyond it, reading twice the bytes costs more.
    static constexpr std::size_t kMostWideBytes = std::size_t(256) << 10;

    void Make(const AnnModel& model);

    struct Group {
        std::int32_t first, count;
        std::size_t rows, largest;  // offsets into the arrays below
    };
    // The arrangement of neurons first .. first + count - 1, or null.
    const Group* Find(const AnnModel& model, std::int32_t first, std::int32_t count) const;
    // The group's rows into the span (as floats or as doubles) with its maxima.
    void Into(const Group& group, LaneSpan& span) const;

  private:
    std::int32_t classes_ = -1, pixels_ = -1;
    std::vector<Group> groups_;
    // The rows lie in one of these, aligned to 64 bytes: doubles where they all
    // stay in the second-level cache, floats beyond.
    std::vector<float> storage_;
    std::vector<double> wideStorage_;
    float* rows_ = nullptr;
    double* wideRows_ = nullptr;
    std::vector<std::uint32_t> largest_;
};

// Runs every neuron on image `index` of the list's store, writes each Output, sets
// Winner and updates RunnerUp as the selection goes (RunnerUp keeps its earlier
// value when no output is above 0), and returns Winner.
// Each neuron's sum is rounded to float after every pixel, in pixel order. The
// sums are formed several neurons side by side, white pixels (whose terms are ±0)
// are left out while the weights they meet are finite, and a large image's neurons
// are shared among the threads of `pool`: all of it gives the bits of one neuron
// and one pixel at a time.
// Throws FloatError on overflow, division by zero or an invalid operation in a sum;
// the neurons before the faulty one keep their new outputs, Winner is not written.
// With `arranged`, the weights arranged there are read where it holds the neurons,
// else those kept in the model (KeptArrangement).
std::int32_t Recognize(AnnModel& model, ListKind list, std::int32_t index, WorkerPool& pool,
                       const LaneWeights* arranged = nullptr);

// The model's pixel weights as kept arranged in it (Weights.Arranged()), made now
// where they are small (kMostWideBytes as doubles) or a recognition has already
// met the same weights without them; null where
// the lanes take no arrangement, it would pass 256 MiB or memory is short.
// Recognize takes it unless it is given one.
const LaneWeights* KeptArrangement(AnnModel& model);

// Whether the pixel weights are already known to be finite (and need no check).
enum class WeightCheck { PerRecognition, KnownFinite };

// Recognize's computation on any image of W * H bytes, writing nothing into the
// model: output k goes to outputs[k] (ClassCount floats), the runner-up is updated
// in `runnerUp` exactly as Recognize updates RunnerUp, and the winner is returned.
// It runs on the caller alone. Throws as Recognize does, with the outputs before the
// faulty neuron written.
std::int32_t RecognizeImage(const AnnModel& model, const std::uint8_t* image, float* outputs,
                            std::int32_t& runnerUp, WeightCheck check = WeightCheck::PerRecognition,
                            const LaneWeights* arranged = nullptr);

// Whether every pixel weight of every neuron is finite (no infinity, no NaN).
bool PixelWeightsFinite(const AnnModel& model);

}  // namespace formes
