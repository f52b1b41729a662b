/*
 * Swaps whole states between the model and a deque of points, within a byte budget. A move stores
 * the model's state in the current slot and takes the target's out, which leaves the new current
 * slot empty. store and take adjust the byte total and the users of each shared class list
 * together; clear resets both at once. commit and moveTo set current_ before they call trim,
 * because trim drops points on either side of that index.
 */
#include "history.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

namespace formes {

namespace {

std::size_t TextBytes(const EvaluationTexts& t) {
    return t.winningMean.size() + t.gapMean.size() + t.runnerUpGapMean.size() +
           t.runnerUpGapMin.size();
}

// Counts size(), not capacity, so a state weighs the same when take subtracts it as when store
// added it.
std::size_t StateBytes(const HistoryState& state) {
    return sizeof(HistoryState) + state.weights.size() * sizeof(float) + TextBytes(state.figures);
}

std::size_t ClassListBytes(const HistoryClassList& list) {
    std::size_t bytes = sizeof(HistoryClassList) + list.images.size();
    for (const std::string& name : list.names) bytes += sizeof(std::string) + name.size();
    return bytes;
}

std::size_t PointBytes(const HistoryPoint& point) {
    return sizeof(HistoryPoint) + point.label.size();
}

std::size_t ClassImageBytes(const AnnModel& model) {
    // Side by side: with both lists empty the sides may be the ones a refused header
    // claimed (2147483647 x 2147483647), whose product no int holds.
    return std::size_t(model.ClassCount) * std::size_t(model.ShapeWidth) *
           std::size_t(model.ShapeHeight);
}

bool SameClassList(const HistoryClassList& list, const AnnModel& model, const ShownState& shown) {
    const std::size_t bytes = ClassImageBytes(model);
    return list.names == shown.classNames && list.images.size() == bytes &&
           std::equal(list.images.begin(), list.images.end(), model.ClassImages.begin());
}

}  // namespace

std::shared_ptr<const HistoryClassList> History::sharedClassList(const AnnModel& model,
                                                                 const ShownState& shown,
                                                                 std::size_t at) const {
    // A run of learning steps keeps the class list: its points share one copy.
    for (std::size_t neighbour : {at - 1, at + 1}) {
        // For at = 0, at - 1 wraps to the largest size_t and fails the range test like any index
        // past the end. A neighbour without a state is the current point.
        if (neighbour >= points_.size() || !points_[neighbour].state) continue;
        const auto& classes = points_[neighbour].state->classes;
        if (classes && SameClassList(*classes, model, shown)) return classes;
    }
    auto list = std::make_shared<HistoryClassList>();
    // Copies exactly the bytes the class count and sides cover, the length SameClassList later
    // expects.
    list->images.assign(model.ClassImages.begin(),
                        model.ClassImages.begin() + std::ptrdiff_t(ClassImageBytes(model)));
    list->names = shown.classNames;
    return list;
}

HistoryState History::captureAt(const AnnModel& model, const ShownState& shown,
                                std::size_t at) const {
    assert(shown.classNames.size() == std::size_t(model.ClassCount));
    HistoryState state;
    state.classCount = model.ClassCount;
    state.width = model.ShapeWidth;
    state.height = model.ShapeHeight;
    state.classes = sharedClassList(model, shown, at);
    state.weights = model.Weights;
    state.figures = shown.figures;
    return state;
}

void History::store(std::size_t at, HistoryState&& state) {
    assert(!points_[at].state);
    // The map counts states per list address. Three states sharing one list add its bytes once, at
    // the first store, and take subtracts them when the count falls back to 0.
    const auto [users, first] = classListUsers_.try_emplace(state.classes.get(), 0);
    if (first) bytes_ += ClassListBytes(*state.classes);
    ++users->second;
    bytes_ += StateBytes(state);
    points_[at].state = std::move(state);
}

std::optional<HistoryState> History::take(std::size_t at) {
    std::optional<HistoryState> state = std::move(points_[at].state);
    // A moved-from optional still holds a value; without the reset the slot would look occupied
    // and store's assertion would fail.
    points_[at].state.reset();
    if (!state) return state;
    bytes_ -= StateBytes(*state);
    const auto users = classListUsers_.find(state->classes.get());
    assert(users != classListUsers_.end());
    if (--users->second == 0) {
        bytes_ -= ClassListBytes(*state->classes);
        classListUsers_.erase(users);
    }
    return state;
}

void History::dropFront() {
    assert(current_ > 0);
    take(0);
    bytes_ -= PointBytes(points_.front());
    points_.pop_front();
    // Every index shifts down by one with the front gone, so current_ follows to stay on the same
    // point.
    --current_;
    ++dropped_;
}

void History::dropBack() {
    assert(points_.size() > current_ + 1);
    take(points_.size() - 1);
    bytes_ -= PointBytes(points_.back());
    points_.pop_back();
}

// With points 0 to 4 and current 2, the order of dropping is 0, 1, then 4, 3. If the current point
// alone still exceeds the cap, both loops stop and it stays.
void History::trim() {
    while (bytes_ > cap_ && current_ > 0) dropFront();
    while (bytes_ > cap_ && points_.size() > current_ + 1) dropBack();
}

// The state captured before the change fills the current slot, and the new point is added without
// one. With a cap of 0, trim then drops that state again, leaving a single point and nothing to
// undo.
void History::commit(HistoryState&& before, std::string label, HistoryClock::time_point time) {
    HistoryPoint next{std::move(label), time, std::nullopt};
    if (points_.empty()) {
        points_.push_back(HistoryPoint{std::string(), time, std::nullopt});
        bytes_ += PointBytes(points_.back());
        current_ = 0;
    }
    // A new change drops what could have been redone.
    while (points_.size() > current_ + 1) dropBack();
    // The class list may have come from a redo point just dropped. `before` still owns it, and
    // store counts it anew if its entry was erased.
    store(current_, std::move(before));
    bytes_ += PointBytes(next);
    points_.push_back(std::move(next));
    current_ = points_.size() - 1;
    trim();
}

bool History::fits(const AnnModel& model) const {
    return std::all_of(points_.begin(), points_.end(), [&](const HistoryPoint& point) {
        return !point.state || point.state->classCount == 0 ||
               (point.state->width == model.ShapeWidth && point.state->height == model.ShapeHeight);
    });
}

bool History::moveTo(std::size_t target, AnnModel& model, ShownState& shown) {
    // Refusing the current point also protects the dereference below, as that point has no state.
    if (target >= points_.size() || target == current_) return false;
    const HistoryState& arriving = *points_[target].state;
    assert(arriving.classCount == 0 ||
           (arriving.width == model.ShapeWidth && arriving.height == model.ShapeHeight));

    // Everything that allocates comes first, so that running out of memory changes
    // nothing.
    HistoryState leaving = captureAt(model, shown, current_);
    // Copied, not moved: the class list is const and other points may share it.
    ImageStore images(arriving.classes->images);
    std::vector<std::string> names(arriving.classes->names);
    // store may allocate a map entry, which it does before changing anything, so it has to run
    // before the model is touched.
    store(current_, std::move(leaving));

    HistoryState state = *take(target);
    model.ClassCount = state.classCount;
    model.ClassImages.swap(images);
    model.Weights.swap(state.weights);
    shown.classNames.swap(names);
    shown.figures = std::move(state.figures);
    current_ = target;
    trim();
    return true;
}

bool SameState(const HistoryState& state, const AnnModel& model, const ShownState& shown) {
    // Without classes nothing has a size: an empty class list is the same at any.
    const bool sameSize = state.classCount == 0 ||
                          (state.width == model.ShapeWidth && state.height == model.ShapeHeight);
    // memcmp compares bits: a NaN equals the same NaN, while 0.0 and -0.0 differ.
    return state.classCount == model.ClassCount && sameSize &&
           state.weights.size() == model.Weights.size() &&
           (state.weights.empty() || std::memcmp(state.weights.data(), model.Weights.data(),
                                                 state.weights.size() * sizeof(float)) == 0) &&
           SameClassList(*state.classes, model, shown);
}

void History::setCap(std::size_t capBytes) {
    cap_ = capBytes;
    trim();
}

void History::clear(std::string note, HistoryClock::time_point time) {
    points_.clear();
    // The keys are raw addresses. A stale entry could match a new list allocated at the same
    // address, whose bytes would then go uncounted.
    classListUsers_.clear();
    current_ = 0;
    bytes_ = 0;
    dropped_ = 0;
    note_ = std::move(note);
    noteTime_ = time;
}

}  // namespace formes
