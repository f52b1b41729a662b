#pragma once
// The history of the weights: the states a sequence of changes went through, each
// put aside whole, so that undo, redo and a jump to any of them restore it bit for
// bit.
//
// Points 0..size()-1, oldest first. Point i > 0 is the state right after the change
// that point i names; point 0 is the oldest state kept (before the first change of
// a fresh history, or after the newest change dropped for the cap). The current
// point is the one the model stands at. It holds no state of its own, since the
// model is its state; every other point holds one. Leaving the current point
// (undo, redo, jump) puts the model's state in it first, so coming back gives that
// state exactly, Outputs included. Recording a change while the current point is
// not the newest drops the points above it: what could be redone is gone.
//
// A stored state is the class list (the images and the names, shared between
// neighbouring points where it did not change), the weight matrix with every
// neuron's Output, and the four figure texts the window showed. The shape list is
// not part of it: shapes carry no weights. Every state with classes has the model's
// image size (a state without classes fits any size); the caller clears the
// history when a new size is set that a state does not fit.
//
// Memory: bytesUsed() counts the stored states (a shared class list once) and the
// points' labels. After each change it is brought under the cap by dropping the
// oldest points first, then the farthest points that could be redone; the current
// point always stays.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ann_model.h"
#include "evaluation.h"

namespace formes {

using HistoryClock = std::chrono::system_clock;

// What the window shows beside the model: the class names, one per class in list
// order, and the texts of the four evaluation fields.
struct ShownState {
    std::vector<std::string> classNames;
    EvaluationTexts figures;
};

struct HistoryClassList {
    ImageStore images;               // ClassCount images of W x H
    std::vector<std::string> names;  // ClassCount names
};

// One point put aside.
struct HistoryState {
    std::int32_t classCount = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::shared_ptr<const HistoryClassList> classes;
    std::vector<float> weights;  // ClassCount neuron blocks, Outputs included
    EvaluationTexts figures;
};

struct HistoryPoint {
    std::string label;  // the change that led here; empty for a history's first point
    HistoryClock::time_point time;
    std::optional<HistoryState> state;  // empty only for the current point
};

class History {
  public:
    static constexpr std::size_t kDefaultCap = std::size_t(256) << 20;

    explicit History(std::size_t capBytes = kDefaultCap) : cap_(capBytes) {}

    // Puts the model's state aside as the state before a change named `label`, made
    // at `time`; the change's point becomes the current and newest one. Out of
    // memory, it throws with nothing changed.
    void record(const AnnModel& model, const ShownState& shown, std::string label,
                HistoryClock::time_point time) {
        commit(capture(model, shown), std::move(label), time);
    }
    // The same in two halves, for a change that may turn out not to happen (a file
    // that is refused): capture() before it, commit() once it has happened. Nothing
    // may change the history in between.
    HistoryState capture(const AnnModel& model, const ShownState& shown) const {
        return captureAt(model, shown, points_.empty() ? 0 : current_);
    }
    void commit(HistoryState&& before, std::string label, HistoryClock::time_point time);

    // Whether every stored state with classes has the model's image size.
    bool fits(const AnnModel& model) const;

    bool canUndo() const { return current_ > 0; }
    bool canRedo() const { return current_ + 1 < points_.size(); }

    // Moves to point `target`: puts the model and `shown` aside in the current point,
    // then writes the target's state into the model (the class count, the class
    // images, the weight matrix with its Outputs) and into `shown`. Requires fits(). The shapes,
    // the image size, Winner and RunnerUp stay as they are. False, with nothing changed, when
    // target is the current point or no point. Out of memory, it throws with nothing changed.
    bool moveTo(std::size_t target, AnnModel& model, ShownState& shown);
    bool undo(AnnModel& model, ShownState& shown) {
        return canUndo() && moveTo(current_ - 1, model, shown);
    }
    bool redo(AnnModel& model, ShownState& shown) {
        return canRedo() && moveTo(current_ + 1, model, shown);
    }

    std::size_t size() const { return points_.size(); }
    std::size_t current() const { return current_; }
    const HistoryPoint& point(std::size_t i) const { return points_[i]; }

    std::size_t bytesUsed() const { return bytes_; }
    std::size_t cap() const { return cap_; }
    // Sets the cap and drops what no longer fits under it.
    void setCap(std::size_t capBytes);
    // Points dropped for the cap since the history began or was last cleared.
    std::size_t droppedCount() const { return dropped_; }

    // Ends the history: every point goes; the note says why, and when.
    void clear(std::string note, HistoryClock::time_point time);
    const std::string& note() const { return note_; }
    HistoryClock::time_point noteTime() const { return noteTime_; }

  private:
    HistoryState captureAt(const AnnModel& model, const ShownState& shown, std::size_t at) const;
    std::shared_ptr<const HistoryClassList> sharedClassList(const AnnModel& model,
                                                            const ShownState& shown,
                                                            std::size_t at) const;
    void store(std::size_t at, HistoryState&& state);
    std::optional<HistoryState> take(std::size_t at);
    void dropFront();
    void dropBack();
    void trim();

    std::deque<HistoryPoint> points_;
    std::size_t current_ = 0;
    std::size_t cap_;
    std::size_t bytes_ = 0;
    std::size_t dropped_ = 0;
    // How many stored states share each class list, so that it is counted once.
    std::unordered_map<const HistoryClassList*, std::size_t> classListUsers_;
    std::string note_;
    HistoryClock::time_point noteTime_{};
};

// Whether the model and the shown class names are those of the state, bit for bit:
// the class count, the image size (when there are classes), the class images and
// names, every weight and Output. The figures are not compared.
bool SameState(const HistoryState& state, const AnnModel& model, const ShownState& shown);

}  // namespace formes
