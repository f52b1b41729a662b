// Importing a large set of files beside a plain read of the same files: 26 classes
// and 2,000 shapes of 160 x 160 pixels (8-bit grey BMP files written at start-up in
// a temporary folder). Reports the time of each, the import's time as a multiple of
// the plain read's, and the import's peak heap as a multiple of what the stores and
// the weights hold at its end (every heap block is counted through operator new).
// Also one 160 x 160 PNG read with and without 100 compressed texts of 4 MB each
// before its pixels (such texts are skipped, not inflated), as a ratio.
//
//   formes_import_bench [Google Benchmark options]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ann_model.h"
#include "bitmap_import.h"
#include "bmp_writer.h"
#include "heap_counter.h"
#include "png_writer.h"
#include "random_weights.h"
#include "test_files.h"
#include "times_reporter.h"

namespace formes::bench {
namespace {

constexpr int kClasses = 26;
constexpr int kShapes = 2000;
constexpr int kSide = 160;

// The files, in a temporary folder removed when the program ends; each file a
// different picture, grey levels drawn per pixel.
struct Files {
    testing::TempFolder folder;
    std::vector<std::string> classes;
    std::vector<std::string> shapes;

    Files() {
        std::mt19937 engine(11);
        std::uniform_int_distribution<int> level(0, 255);
        std::vector<std::uint8_t> pixels(kSide * kSide);
        const auto write = [&](const std::string& file) {
            for (auto& p : pixels) p = std::uint8_t(level(engine));
            const std::string path = folder.File(file);
            testing::WriteGreyBmp(path, kSide, kSide, pixels);
            return path;
        };
        for (int k = 0; k < kClasses; ++k) classes.push_back(write("c" + std::to_string(k)));
        for (int s = 0; s < kShapes; ++s) shapes.push_back(write("s" + std::to_string(s)));
    }
};

const Files& TheFiles() {
    static const Files files;
    return files;
}

void PlainRead(benchmark::State& state) {
    const Files& files = TheFiles();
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

// Imports both lists as the command line does: each file told how many of its list
// follow (`batch`), or each on its own as single picks in the window would.
void Import(benchmark::State& state, bool batch) {
    const Files& files = TheFiles();
    double peakRatio = 0;
    for (auto _ : state) {
        AnnModel model;
        RandomSource random;
        random.Seed(1);
        const std::size_t before = HeapInUse();
        ResetHeapPeak();
        for (const auto& [list, paths] : {std::pair{ListKind::Classes, &files.classes},
                                          std::pair{ListKind::Shapes, &files.shapes}}) {
            for (std::size_t i = 0; i < paths->size(); ++i) {
                const std::size_t later = batch ? paths->size() - 1 - i : 0;
                const ImportResult result = ImportBitmap(
                    model, list, (*paths)[i], [] { return 0.1f; }, random, later);
                if (result.message() != nullptr) state.SkipWithError(result.message());
            }
        }
        const double data = double(model.ClassImages.size() + model.ShapeImages.size() +
                                   model.Weights.size() * sizeof(float));
        peakRatio = double(HeapPeak() - before) / data;
        benchmark::DoNotOptimize(model.Weights.data());
    }
    state.counters["peak_heap_over_data"] = peakRatio;
}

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

// The imports' times as multiples of the plain read's.
void PrintRatios(const std::map<std::string, double>& times) {
    const auto read = times.find("PlainRead");
    if (read != times.end() && read->second > 0) {
        std::printf("\nImport time / plain read time of the same %d files:\n", kClasses + kShapes);
        for (const auto& [name, time] : times) {
            if (name.rfind("Import", 0) == 0)
                std::printf("  %-24s %6.2f x\n", name.c_str(), time / read->second);
        }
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
    benchmark::RegisterBenchmark("PlainRead", PlainRead)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Import/batch", Import, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Import/oneAtATime", Import, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PngRead/plain", PngRead, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PngRead/withTexts", PngRead, true)->Unit(benchmark::kMillisecond);
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter.times());
    benchmark::Shutdown();
    return 0;
}
