// How the image stores and the weights grow: room for a whole batch when it can be
// had, geometrically otherwise, exactly when memory is short, and nothing changed
// when even that fails; imports one at a time copy a store a logarithmic number of
// times, a batch once.

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "address_space.h"
#include "ann_model.h"
#include "bitmap_import.h"
#include "bmp_writer.h"
#include "child_process.h"
#include "errors.h"
#include "test_files.h"

namespace formes {
namespace {

// An allocator that refuses any block of more than `limit` elements.
template <typename T>
struct LimitedAllocator {
    using value_type = T;
    std::size_t limit;
    explicit LimitedAllocator(std::size_t l) : limit(l) {}
    template <typename U>
    LimitedAllocator(const LimitedAllocator<U>& other) : limit(other.limit) {}
    T* allocate(std::size_t n) {
        if (n > limit) throw std::bad_alloc();
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) { std::allocator<T>().deallocate(p, n); }
    bool operator==(const LimitedAllocator&) const = default;
};

using Limited = std::vector<int, LimitedAllocator<int>>;

struct GrowthCase {
    const char* name;
    std::size_t capacity;  // before, holding 1, 2, 3, ...
    std::size_t needed, wanted, limit;
    std::size_t expected;  // capacity after; 0: bad_alloc with the block unchanged
};

void PrintTo(const GrowthCase& c, std::ostream* os) {
    *os << c.name << ": " << c.capacity << " -> needed " << c.needed << ", wanted " << c.wanted
        << ", limit " << c.limit;
}

class StoreGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(StoreGrowth, GrowsAsFarAsMemoryAllows) {
    const GrowthCase& c = GetParam();
    Limited block{LimitedAllocator<int>(c.limit)};
    block.reserve(c.capacity);
    for (std::size_t i = 0; i < c.capacity; ++i) block.push_back(int(i + 1));
    const Limited before = block;
    if (c.expected == 0) {
        EXPECT_THROW(GrowCapacity(block, c.needed, c.wanted), std::bad_alloc);
        EXPECT_EQ(block.capacity(), c.capacity);
    } else {
        GrowCapacity(block, c.needed, c.wanted);
        EXPECT_EQ(block.capacity(), c.expected);
    }
    EXPECT_EQ(block, before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoreGrowth,
    ::testing::Values(GrowthCase{"RoomAlreadyThere", 10, 10, 50, 100, 10},
                      GrowthCase{"WholeBatchWhenItFits", 10, 11, 50, 100, 50},
                      GrowthCase{"HalfAsMuchAgainWithoutABatch", 10, 11, 11, 100, 15},
                      GrowthCase{"HalfAsMuchAgainWhenTheBatchDoesNotFit", 10, 11, 50, 20, 15},
                      GrowthCase{"ExactlyWhenNothingMoreFits", 10, 11, 50, 12, 11},
                      GrowthCase{"FromEmptyExactly", 0, 1, 1, 100, 1},
                      GrowthCase{"NothingChangesWhenEvenThatFails", 10, 11, 50, 10, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class ImportGrowth : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::WriteUniformBmp(path_, 4, 4, 9);
        random_.Seed(3);
    }

    ImportResult Import(ListKind list, std::size_t comingAfter = 0) {
        return ImportBitmap(
            model_, list, path_, [] { return 0.1f; }, random_, comingAfter);
    }

    testing::TempFolder folder_;
    const std::string path_ = folder_.File("s.bmp");
    AnnModel model_;
    RandomSource random_;
};

TEST_F(ImportGrowth, OneAtATimeMovesTheStoresRarely) {
    int shapeMoves = 0, weightMoves = 0;
    for (int i = 0; i < 300; ++i) {
        const std::size_t shapeRoom = model_.ShapeImages.capacity();
        const std::size_t weightRoom = model_.Weights.capacity();
        ASSERT_EQ(Import(ListKind::Shapes).outcome, ImportOutcome::Imported);
        ASSERT_EQ(Import(ListKind::Classes).outcome, ImportOutcome::Imported);
        shapeMoves += model_.ShapeImages.capacity() != shapeRoom;
        weightMoves += model_.Weights.capacity() != weightRoom;
    }
    // Growing by half each time: about log(300) / log(1.5) = 14 moves.
    EXPECT_LE(shapeMoves, 16);
    EXPECT_LE(weightMoves, 16);
    EXPECT_EQ(model_.ShapeImages, ImageStore(300 * 16, 9));
    EXPECT_EQ(model_.Weights.size(), 300u * 17);
}

TEST_F(ImportGrowth, ABatchIsPlacedOnce) {
    ASSERT_EQ(Import(ListKind::Classes, 99).outcome, ImportOutcome::Imported);
    const void* classes = model_.ClassImages.data();
    const void* weights = model_.Weights.data();
    EXPECT_EQ(model_.ClassImages.capacity(), 100u * 16);
    EXPECT_EQ(model_.Weights.capacity(), 100u * 17);
    for (std::size_t later = 98; later + 1 > 0; --later) Import(ListKind::Classes, later);
    EXPECT_EQ(model_.ClassCount, 100);
    EXPECT_EQ(model_.ClassImages.data(), classes);
    EXPECT_EQ(model_.Weights.data(), weights);
    EXPECT_EQ(model_.ClassImages.size(), 100u * 16);
}

// A store that cannot grow, in a child whose address space is bounded: the import
// fails with a message naming the file, and the model stays as it was.
TEST_F(ImportGrowth, StoreThatCannotGrowIsAClearErrorWithTheModelUnchanged) {
    if (!testing::kAddressSpaceCanBeBounded)
        GTEST_SKIP() << "the address space is not bounded under the sanitizers";
    const std::string big = folder_.File("big.bmp");
    testing::WriteUniformBmp(big, 160, 160, 7);
    // 400 shapes of 160 x 160: 10 MB, held exactly, so that the next one needs a
    // new block of the same size.
    ASSERT_EQ(ImportBitmap(
                  model_, ListKind::Shapes, big, [] { return 0.1f; }, random_, 399)
                  .outcome,
              ImportOutcome::Imported);
    for (int i = 1; i < 400; ++i) {
        ImportBitmap(
            model_, ListKind::Shapes, big, [] { return 0.1f; }, random_, 399 - std::size_t(i));
    }
    ASSERT_EQ(model_.ShapeImages.capacity(), model_.ShapeImages.size());

    const int code = testing::ExitCodeInChild([&] {
        testing::BoundAddressSpace(4u << 20);
        const std::size_t before = model_.ShapeImages.size();
        try {
            ImportBitmap(
                model_, ListKind::Shapes, big, [] { return 0.1f; }, random_);
        } catch (const PlatformError& e) {
            const bool unchanged = model_.ShapeCount == 400 && model_.ShapeImages.size() == before;
            return std::string(e.what()) == big + " : mémoire insuffisante" && unchanged ? 0 : 1;
        } catch (...) {
            return 2;
        }
        return 3;
    });
    ASSERT_NE(code, -1) << "the child did not exit";
    EXPECT_EQ(code, 0) << "1: other message or model changed, 2: other error, 3: imported";
}

}  // namespace
}  // namespace formes
