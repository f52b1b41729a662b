#pragma once
// The state of the recogniser: counts, the common image size, the two image
// stores, the weight matrix and the latest recognition's winner and runner-up.
// One instance lives for the whole run of a program; every routine takes it by
// reference and says in its signature whether it reads or changes it.

#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include "weight_matrix.h"

namespace formes {

// Images of ShapeHeight rows by ShapeWidth columns, one after another, row-major
// from the top row; one byte per pixel, 0 black, 255 white. Image n starts at byte
// n * W * H. The block may hold more images than its list counts (a removed shape
// is not released until the next import into the shape list).
using ImageStore = std::vector<std::uint8_t>;

// Which of the two lists an entry belongs to.
enum class ListKind { Classes, Shapes };

struct AnnModel {
    std::int32_t ClassCount = 0;
    std::int32_t ShapeCount = 0;
    std::int32_t ShapeWidth = 8;
    std::int32_t ShapeHeight = 8;
    ImageStore ClassImages;
    ImageStore ShapeImages;
    // ClassCount neuron blocks of W * H + 1 floats: the pixel weights in the images'
    // order, then the neuron's Output at the latest recognition (or load).
    // A freshly added neuron's Output is 0 until its first recognition.
    WeightMatrix Weights;
    std::int32_t Winner = 0;
    std::int32_t RunnerUp = 0;

    std::int32_t PixelCount() const { return ShapeWidth * ShapeHeight; }
    std::int32_t BlockSize() const { return PixelCount() + 1; }

    float* NeuronBlock(std::int32_t k) { return Weights.data() + std::size_t(k) * BlockSize(); }
    const float* NeuronBlock(std::int32_t k) const {
        return Weights.data() + std::size_t(k) * BlockSize();
    }
    float& Output(std::int32_t k) {
        return Weights.Unarranged(std::size_t(k) * BlockSize() + PixelCount());
    }
    float Output(std::int32_t k) const { return NeuronBlock(k)[PixelCount()]; }

    ImageStore& Store(ListKind list) {
        return list == ListKind::Classes ? ClassImages : ShapeImages;
    }
    const ImageStore& Store(ListKind list) const {
        return list == ListKind::Classes ? ClassImages : ShapeImages;
    }
    std::int32_t Count(ListKind list) const {
        return list == ListKind::Classes ? ClassCount : ShapeCount;
    }
    const std::uint8_t* Image(ListKind list, std::int32_t index) const {
        return Store(list).data() + std::size_t(index) * PixelCount();
    }
};

// The class an entry is expected to belong to: its index modulo the class count
// (for the class list, the entry's own index). Requires classCount > 0.
inline std::int32_t ExpectedClass(std::int32_t index, std::int32_t classCount) {
    return index % classCount;
}

// RunnerUp as an index that is safe to read: a value left over from before a class
// removal that lies outside 0..ClassCount-1 counts as the winner.
std::int32_t SafeRunnerUp(const AnnModel& model);
// The same rule for a runner-up and winner kept outside the model.
inline std::int32_t SafeRunnerUp(std::int32_t runnerUp, std::int32_t winner, std::int32_t classes) {
    return runnerUp >= 0 && runnerUp < classes ? runnerUp : winner;
}

// Whether "inclure formes" may be ticked: the shapes form whole groups of ClassCount
// (no shape counts as a whole number of groups). False while there is no class.
bool ShapesFormWholeGroups(const AnnModel& model);

// Whether two models hold the same lists: the counts, the image sides and every
// counted image of both lists, byte for byte. The weights are not compared, nor the
// room a store keeps past its count.
bool SameLists(const AnnModel& a, const AnnModel& b);

// Makes room in `block` for `needed` elements, its contents kept: for `wanted`
// (callers that know more entries will follow ask for them all at once) when that
// can be had, else for half as much again as it holds, else for `needed` exactly,
// so that entries appended one at a time cost amortised constant time. Throws
// std::bad_alloc only when even `needed` cannot be had, with `block` as it was.
template <typename T, typename Allocator>
void GrowCapacity(std::vector<T, Allocator>& block, std::size_t needed, std::size_t wanted) {
    if (block.capacity() >= needed) return;
    const std::size_t geometric = block.capacity() + block.capacity() / 2;
    for (const std::size_t generous : {wanted, geometric}) {
        if (generous <= needed) continue;
        try {
            block.reserve(generous);
            return;
        } catch (const std::bad_alloc&) {
        } catch (const std::length_error&) {
        }
    }
    block.reserve(needed);
}

// Removes class k: its image and its neuron; the classes after it move down with
// their weights and outputs. Winner and RunnerUp are left as they are.
// Requires 0 <= k < ClassCount.
void RemoveClass(AnnModel& model, std::int32_t k);

// Removes shape s; the shapes after it move down. The store keeps its size.
// Requires 0 <= s < ShapeCount.
void RemoveShape(AnnModel& model, std::int32_t s);

}  // namespace formes
