/*
 * Keeps a vector of names beside each of the model's two lists, an entry and its name sharing one
 * index. Imports and removals go to the model first and to the names after it, and a single or
 * batch import adds a name only for a file reported as Imported.
 */
#include "entry_lists.h"

namespace formes {

// "/x/été.bmp" gives "été". The count is fixed, whatever the extension: "a.jpeg" gives "a.", and a
// name of four characters or fewer gives an empty text.
std::string EntryName(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    // In UTF-8 the bytes after a character's first have 10 as their top bits; at most three
    // follow, hence the limit on `tail`.
    const auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    for (int chopped = 0; chopped < 4 && !name.empty(); ++chopped) {
        // A character is its first byte and the continuation bytes after it.
        for (int tail = 0; tail < 3 && name.size() > 1 && continuation(name.back()); ++tail)
            name.pop_back();
        name.pop_back();
    }
    return name;
}

std::string EntryLists::name(ListKind list, std::int32_t index) const {
    const std::vector<std::string>& all = names(list);
    return index >= 0 && std::size_t(index) < all.size() ? all[std::size_t(index)] : std::string();
}

ImportResult EntryLists::importFile(ListKind list, const std::string& path,
                                    const std::function<float()>& initInterval,
                                    RandomSource& random, std::size_t comingAfter) {
    const ImportResult result = ImportBitmap(model_, list, path, initInterval, random, comingAfter);
    if (result.outcome == ImportOutcome::Imported) namesOf(list).push_back(EntryName(path));
    return result;
}

BatchImportResult EntryLists::importBatch(ListKind list, const std::vector<std::string>& paths,
                                          const std::function<float()>& initInterval,
                                          RandomSource& random, WorkerPool& pool,
                                          const BatchImportCallbacks& callbacks) {
    // A copy, so that the caller's other callbacks pass through untouched.
    BatchImportCallbacks named = callbacks;
    // Named before the caller hears of the file, so that it finds the entry whole.
    named.fileDone = [&](std::size_t index, const ImportResult& result) {
        if (result.outcome == ImportOutcome::Imported)
            namesOf(list).push_back(EntryName(paths[index]));
        if (callbacks.fileDone) callbacks.fileDone(index, result);
    };
    return ImportBatch(model_, list, paths, initInterval, random, pool, named);
}

Arrangement EntryLists::importLabelledSet(const LabelledSet& set, const Arrangement& arrangement,
                                          float initInterval, RandomSource& random) {
    LabelledLists lists = ImportLabelledSet(model_, set, arrangement, initInterval, random);
    // Reached only when the import did not throw, so a failed one leaves the old names.
    classNames_ = std::move(lists.classNames);
    shapeNames_ = std::move(lists.shapeNames);
    return lists.arrangement;
}

void EntryLists::removeEntry(ListKind list, std::int32_t index) {
    if (list == ListKind::Classes)
        RemoveClass(model_, index);
    else
        RemoveShape(model_, index);
    std::vector<std::string>& all = namesOf(list);
    // setClassNames accepts a list of any length, so the name may not be there to erase.
    if (std::size_t(index) < all.size()) all.erase(all.begin() + index);
}

}  // namespace formes
