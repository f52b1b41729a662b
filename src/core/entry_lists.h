#pragma once
// The two lists as both front ends hold them: the model's images and neurons and,
// beside them, each entry's name, kept in step through imports and removals.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ann_model.h"
#include "batch_import.h"
#include "bitmap_import.h"
#include "labelled_set.h"
#include "random_weights.h"

namespace formes {

// The text of a file's entry: its name without the folder and without its last four
// characters (".bmp" for the usual names), counted as UTF-8 characters.
std::string EntryName(const std::string& path);

class EntryLists {
  public:
    explicit EntryLists(AnnModel& model) : model_(model) {}
    EntryLists(const EntryLists&) = delete;
    EntryLists& operator=(const EntryLists&) = delete;

    AnnModel& model() { return model_; }
    const AnnModel& model() const { return model_; }

    // The names of a list's entries, in order.
    const std::vector<std::string>& names(ListKind list) const {
        return list == ListKind::Classes ? classNames_ : shapeNames_;
    }
    // The name of an entry; empty when the list has no such entry.
    std::string name(ListKind list, std::int32_t index) const;

    // ImportBitmap and ImportBatch, the name of each imported file added to its list.
    ImportResult importFile(ListKind list, const std::string& path,
                            const std::function<float()>& initInterval, RandomSource& random,
                            std::size_t comingAfter = 0);
    BatchImportResult importBatch(ListKind list, const std::vector<std::string>& paths,
                                  const std::function<float()>& initInterval, RandomSource& random,
                                  WorkerPool& pool, const BatchImportCallbacks& callbacks = {});

    // Both lists replaced by a labelled data set laid out round-robin, with its names
    // (ImportLabelledSet); returns how many examples of each class were left out.
    Arrangement importLabelledSet(const LabelledSet& set, const Arrangement& arrangement,
                                  float initInterval, RandomSource& random);

    // Removes an entry with its name (RemoveClass or RemoveShape).
    // Requires 0 <= index < the list's count.
    void removeEntry(ListKind list, std::int32_t index);

    // The class names once something else gave the model its classes (the history).
    void setClassNames(std::vector<std::string> names) { classNames_ = std::move(names); }

  private:
    std::vector<std::string>& namesOf(ListKind list) {
        return list == ListKind::Classes ? classNames_ : shapeNames_;
    }

    AnnModel& model_;
    std::vector<std::string> classNames_;
    std::vector<std::string> shapeNames_;
};

}  // namespace formes
