#pragma once
// The weight matrix of a model, with the copy of its pixel weights that the
// recognition lanes read pixel after pixel (arranging them costs about as much as
// a recognition of a large image, so the copy is made once and read until a weight
// changes).
//
// The copy can never be stale: every way of reaching the weights for writing (the
// non-const accessors below, assignment, resizing, swapping) forgets it first. The
// one exception is Unarranged(), for the neurons' outputs, which the copy does not
// hold. Reading goes through the const accessors, which keep it; a caller that
// only reads should hold the matrix as const, or it forgets the copy for nothing.
// A pointer obtained for writing must not be kept across a recognition, which may
// make the copy again. A copy of the matrix starts without one: no arranged copy
// is ever held by two matrices, so none is read on one thread while another lets
// it go or fills it again.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace formes {

class LaneWeights;

class WeightMatrix {
  public:
    using value_type = float;
    using size_type = std::size_t;
    using iterator = float*;
    using const_iterator = const float*;

    WeightMatrix() = default;
    WeightMatrix(std::vector<float> values) : values_(std::move(values)) {}
    // A copy takes the values alone: it arranges them again when it is recognised.
    WeightMatrix(const WeightMatrix& other) : values_(other.values_) {}
    WeightMatrix& operator=(const WeightMatrix& other) {
        if (this != &other) {
            Forget();
            values_ = other.values_;
        }
        return *this;
    }
    WeightMatrix(WeightMatrix&&) noexcept = default;
    WeightMatrix& operator=(WeightMatrix&&) noexcept = default;
    WeightMatrix& operator=(std::vector<float> values) {
        Forget();
        values_ = std::move(values);
        return *this;
    }

    // Reading.
    std::size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }
    std::size_t capacity() const { return values_.capacity(); }
    const float* data() const { return values_.data(); }
    const float& operator[](std::size_t i) const { return values_[i]; }
    const float* begin() const { return values_.data(); }
    const float* end() const { return values_.data() + values_.size(); }
    const std::vector<float>& Values() const { return values_; }
    operator const std::vector<float>&() const { return values_; }
    friend bool operator==(const WeightMatrix& a, const WeightMatrix& b) {
        return a.values_ == b.values_;
    }

    // Changing: each forgets the arranged copy.
    float* data() { return Change().data(); }
    float& operator[](std::size_t i) { return Change()[i]; }
    float* begin() { return Change().data(); }
    float* end() { return Change().data() + values_.size(); }
    void resize(std::size_t n) { Change().resize(n); }
    void resize(std::size_t n, float value) { Change().resize(n, value); }
    void assign(std::size_t n, float value) { Change().assign(n, value); }
    template <typename Iterator>
    void assign(Iterator first, Iterator last) {
        Change().assign(first, last);
    }
    void clear() { Change().clear(); }
    void reserve(std::size_t n) { values_.reserve(n); }  // the values stay as they are
    void swap(std::vector<float>& other) { Change().swap(other); }
    void swap(WeightMatrix& other) noexcept {
        values_.swap(other.values_);
        arranged_.swap(other.arranged_);
        spare_.swap(other.spare_);
        std::swap(seen_, other.seen_);
    }
    std::vector<float>& Change() {
        Forget();
        return values_;
    }

    // Element i for writing where the arranged copy holds nothing of it: the
    // neurons' outputs, after their pixel weights.
    float& Unarranged(std::size_t i) { return values_[i]; }

    // The arranged copy of the values as they are, or null.
    const LaneWeights* Arranged() const { return arranged_.get(); }
    void KeepArranged(std::shared_ptr<LaneWeights> arranged) { arranged_ = std::move(arranged); }
    // The forgotten copy, whose room the next one may take (a run that learns
    // every few recognitions makes one each time), or null.
    std::shared_ptr<LaneWeights> TakeSpare() { return std::move(spare_); }
    // Whether a recognition has already met these values without a copy (and
    // notes that one has now): a copy pays where the weights are read again.
    bool MetBefore() { return std::exchange(seen_, true); }

  private:
    void Forget() {
        if (arranged_) spare_ = std::move(arranged_);
        arranged_.reset();
        seen_ = false;
    }

    std::vector<float> values_;
    std::shared_ptr<LaneWeights> arranged_;
    std::shared_ptr<LaneWeights> spare_;
    bool seen_ = false;
};

}  // namespace formes
