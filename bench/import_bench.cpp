// Importing large sets of files beside a plain read of the same files: 26 classes
// and 2,000 shapes of 160 x 160 pixels, and 10 classes and 60,000 shapes of 28 x 28
// (8-bit grey BMP files written at start-up in a temporary folder). Each set is
// read by a loop of ifstreams and by `cat`, and imported as formes did one file at
// a time ("serial": ImportBitmap told of the files to come), as a batch on a pool of
// one thread and on a pool of every hardware thread. Reports the times, the
// imports' times as multiples of `cat`'s and the serial import's over the pool's,
// and each import's peak heap as a multiple of what the stores and the weights hold
// at its end (every heap block is counted through operator new).
// Also one 160 x 160 PNG read with and without 100 compressed texts of 4 MB each
// before its pixels (such texts are skipped, not inflated), as a ratio.
//
//   formes_import_bench [Google Benchmark options]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ann_model.h"
#include "batch_import.h"
#include "bitmap_import.h"
#include "bmp_writer.h"
#include "heap_counter.h"
#include "png_writer.h"
#include "random_weights.h"
#include "test_files.h"
#include "times_reporter.h"
#include "worker_pool.h"

namespace formes::bench {
namespace {

struct SetSize {
    const char* name;
    int classes, shapes, side;
};

constexpr SetSize kSets[] = {{"26+2000x160x160", 26, 2000, 160}, {"10+60000x28x28", 10, 60000, 28}};

// The files of one set, in a temporary folder removed when the program ends; each
// file a different picture, grey levels drawn per pixel; and the list of their
// paths for xargs.
struct Files {
    testing::TempFolder folder;
    std::vector<std::string> classes;
    std::vector<std::string> shapes;
    std::string list = folder.File("files.list");

    explicit Files(const SetSize& set) {
        std::mt19937 engine(11);
        std::uniform_int_distribution<int> level(0, 255);
        std::vector<std::uint8_t> pixels(std::size_t(set.side * set.side));
        const auto write = [&](const std::string& file) {
            for (auto& p : pixels) p = std::uint8_t(level(engine));
            const std::string path = folder.File(file);
            testing::WriteGreyBmp(path, set.side, set.side, pixels);
            return path;
        };
        for (int k = 0; k < set.classes; ++k) classes.push_back(write("c" + std::to_string(k)));
        for (int s = 0; s < set.shapes; ++s) shapes.push_back(write("s" + std::to_string(s)));
        std::string names;
        for (const auto* paths : {&classes, &shapes})
            for (const std::string& path : *paths) names += path + '\0';
        testing::WriteBytes(list, std::vector<std::uint8_t>(names.begin(), names.end()));
    }
};

const Files& TheFiles(int set) {
    static std::unique_ptr<Files> files[std::size(kSets)];
    if (!files[set]) files[set] = std::make_unique<Files>(kSets[set]);
    return *files[set];
}

void PlainRead(benchmark::State& state, int set) {
    const Files& files = TheFiles(set);
    std::vector<char> buffer;
    for (auto _ : state) {
        for (const auto* list : {&files.classes, &files.shapes}) {
            for (const std::string& path : *list) {
                std::ifstream in(path, std::ios::binary);
                buffer.assign(std::istreambuf_iterator<char>(in), {});
                benchmark::DoNotOptimize(buffer.data());
            }
        }
    }
}

// `cat` of every file, as few processes as xargs needs.
void Cat(benchmark::State& state, int set) {
    const std::string command = "xargs -0 cat < '" + TheFiles(set).list + "' > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("cat failed");
}

enum class Way { Serial, OneAtATime, Pool1, PoolAll };

// Imports both lists: file by file as formes-cli did, each told how many of its list
// follow (Serial), or each on its own as single picks in the window would
// (OneAtATime), or as batches on a pool of one thread or of every hardware thread.
AnnModel ImportBoth(benchmark::State& state, const Files& files, Way way, WorkerPool& pool) {
    AnnModel model;
    RandomSource random;
    random.Seed(1);
    for (const auto& [list, paths] : {std::pair{ListKind::Classes, &files.classes},
                                      std::pair{ListKind::Shapes, &files.shapes}}) {
        if (way == Way::Pool1 || way == Way::PoolAll) {
            BatchImportCallbacks callbacks;
            callbacks.fileDone = [&](std::size_t, const ImportResult& result) {
                if (result.message() != nullptr) state.SkipWithError(result.message());
            };
            ImportBatch(
                model, list, *paths, [] { return 0.1f; }, random, pool, callbacks);
            continue;
        }
        for (std::size_t i = 0; i < paths->size(); ++i) {
            const std::size_t later = way == Way::Serial ? paths->size() - 1 - i : 0;
            const ImportResult result = ImportBitmap(
                model, list, (*paths)[i], [] { return 0.1f; }, random, later);
            if (result.message() != nullptr) state.SkipWithError(result.message());
        }
    }
    return model;
}

// The timed imports, then one more with the heap counted for its peak (counting on
// every thread would slow the timed ones down).
void Import(benchmark::State& state, int set, Way way) {
    const Files& files = TheFiles(set);
    WorkerPool pool(way == Way::PoolAll ? HardwareThreads() : 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(ImportBoth(state, files, way, pool).Weights.data());

    CountHeap(true);
    const std::size_t before = HeapInUse();
    ResetHeapPeak();
    {
        const AnnModel model = ImportBoth(state, files, way, pool);
        const double data = double(model.ClassImages.size() + model.ShapeImages.size() +
                                   model.Weights.size() * sizeof(float));
        state.counters["peak_heap_over_data"] = double(HeapPeak() - before) / data;
    }
    CountHeap(false);
}

constexpr int kSide = 160;

// A 160 x 160 grey PNG of noise, and the same with kTexts zTXt chunks of 4 MB of
// zeros each (4 kB in the file) before its image data.
constexpr int kTexts = 100;

struct PngFiles {
    testing::TempFolder folder;
    std::string plain = folder.File("plain.png");
    std::string texts = folder.File("texts.png");

    PngFiles() {
        testing::PngPicture p;
        p.width = p.height = kSide;
        std::mt19937 engine(3);
        for (int i = 0; i < kSide * kSide; ++i) p.samples.push_back(std::uint16_t(engine() % 256));
        if (!testing::WritePng(plain, p)) std::abort();
        std::vector<std::uint8_t> png = testing::ReadBytes(plain);
        const std::vector<std::uint8_t> zeros(4 << 20, 0);
        std::vector<std::uint8_t> text(compressBound(uLong(zeros.size())) + 16);
        uLongf length = uLongf(text.size() - 9);
        std::copy_n("Comment\0\0", 9, text.begin());  // keyword, its end, deflate
        if (compress2(&text[9], &length, zeros.data(), uLong(zeros.size()), 9) != Z_OK)
            std::abort();
        text.resize(9 + length);
        std::vector<std::uint8_t> chunk;
        testing::AppendChunk(chunk, "zTXt", text);
        const auto idat = png.begin() + std::ptrdiff_t(testing::FindChunk(png, "IDAT"));
        std::vector<std::uint8_t> all(png.begin(), idat);
        for (int i = 0; i < kTexts; ++i) all.insert(all.end(), chunk.begin(), chunk.end());
        all.insert(all.end(), idat, png.end());
        testing::WriteBytes(texts, all);
    }
};

const PngFiles& ThePngFiles() {
    static const PngFiles files;
    return files;
}

void PngRead(benchmark::State& state, bool withTexts) {
    const PngFiles& files = ThePngFiles();
    const std::string& path = withTexts ? files.texts : files.plain;
    for (auto _ : state) benchmark::DoNotOptimize(ReadImageFile(path, kSide).rgb.data());
}

// The imports' times as multiples of cat's, and the serial import's over the
// pool's, for each set.
void PrintRatios(const std::map<std::string, double>& times) {
    for (const SetSize& set : kSets) {
        const std::string prefix = std::string(set.name) + "/";
        const auto time = [&](const char* name) {
            const auto found = times.find(prefix + name);
            return found == times.end() ? 0.0 : found->second;
        };
        const double cat = time("Cat");
        if (cat <= 0) continue;
        std::printf("\n%s: import time / cat time of the same %d files:\n", set.name,
                    set.classes + set.shapes);
        for (const char* way :
             {"PlainRead", "Import/serial", "Import/oneAtATime", "Import/pool1", "Import/poolAll"})
            if (time(way) > 0) std::printf("  %-20s %6.2f x\n", way, time(way) / cat);
        if (time("Import/poolAll") > 0)
            std::printf("  serial / poolAll (%d threads): %6.2f x faster\n", HardwareThreads(),
                        time("Import/serial") / time("Import/poolAll"));
    }
    const auto plain = times.find("PngRead/plain");
    const auto texts = times.find("PngRead/withTexts");
    if (plain != times.end() && texts != times.end() && plain->second > 0)
        std::printf("\nPNG read with %d compressed texts / without: %6.2f x\n", kTexts,
                    texts->second / plain->second);
}

}  // namespace
}  // namespace formes::bench

int main(int argc, char** argv) {
    using namespace formes::bench;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    for (int set = 0; set < int(std::size(kSets)); ++set) {
        const std::string name = kSets[set].name;
        const auto add = [&](const std::string& what, auto&&... arguments) {
            benchmark::RegisterBenchmark((name + "/" + what).c_str(), arguments...)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        };
        add("PlainRead", PlainRead, set);
        add("Cat", Cat, set);
        add("Import/serial", Import, set, Way::Serial);
        add("Import/oneAtATime", Import, set, Way::OneAtATime);
        add("Import/pool1", Import, set, Way::Pool1);
        add("Import/poolAll", Import, set, Way::PoolAll);
    }
    benchmark::RegisterBenchmark("PngRead/plain", PngRead, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PngRead/withTexts", PngRead, true)->Unit(benchmark::kMillisecond);
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter.times());
    benchmark::Shutdown();
    return 0;
}
