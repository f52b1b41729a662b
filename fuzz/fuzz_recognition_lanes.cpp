// The recognition lanes against the plain extended chains on arbitrary weights,
// images and starting sums: every sum the same bits, no fault flag raised by the
// lanes. The input's first bytes choose the span (neurons, pixels, whether the
// white pixels are left out, whether the weights come arranged beforehand) and
// how the rest is read: weights as raw float bits,
// as small steps, or from a table of awkward values; the rest of the input is read
// round and round to fill the image, the weights and the starting sums.
// At exit it prints how many pixel steps it compared and how many of them, and of
// the groups of lanes, went to the extended path.

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "fp_status.h"
#include "fuzz_target.h"
#include "lane_check.h"
#include "recognition_lanes.h"

namespace {

using formes::LaneKind;

// The rest of the input, read round and round (zeros when there is none).
class Bytes {
  public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Next() { return size_ == 0 ? 0 : data_[at_++ % size_]; }
    std::uint32_t Next32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | Next();
        return v;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

float Bits(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

float Weight(Bytes& bytes, int encoding) {
    static const float kAwkward[] = {1.0f,
                                     -1.0f,
                                     0.0f,
                                     -0.0f,
                                     0.5f,
                                     1.0f + 0x1p-23f,
                                     1.0f / 3,
                                     0x1.fffffep-1f,
                                     FLT_MIN,
                                     -FLT_MIN,
                                     0x1p-149f,
                                     1e-40f,
                                     3.0f,
                                     0x1.010204p0f,
                                     0x1.010206p0f,
                                     std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN(),
                                     FLT_MAX,
                                     1e30f,
                                     0.1f};
    switch (encoding) {
        case 0:
            return Bits(bytes.Next32());
        case 1:
            return float(std::int8_t(bytes.Next())) / 64;
        case 2: {
            const std::uint8_t b = bytes.Next();
            const float w = kAwkward[b % 20];
            return (b & 0x80) ? -w : w;
        }
        default: {
            // A finite float of moderate size with arbitrary low bits.
            const std::uint32_t bits = bytes.Next32();
            const std::uint32_t exponent = 100 + (bits >> 24) % 30;
            return Bits((bits & 0x807fffffu) | exponent << 23);
        }
    }
}

struct Totals {
    std::int64_t steps = 0, extended = 0, groups = 0, groupsExtended = 0, blockSteps = 0;
    ~Totals() {
        if (steps == 0) return;
        std::fprintf(stderr,
                     "recognition lanes: %lld pixel steps compared, %lld (%.3g %%) to the extended "
                     "path; %lld groups, %lld (%.3g %%) with one or more; %lld (%.3g %%) steps "
                     "summed again in blocks near zero\n",
                     (long long)steps, (long long)extended, 100.0 * extended / steps,
                     (long long)groups, (long long)groupsExtended,
                     groups ? 100.0 * groupsExtended / groups : 0.0, (long long)blockSteps,
                     100.0 * blockSteps / steps);
    }
};

Totals totals;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::int32_t count = 1 + data[0] % formes::kMaxLaneNeurons;
    const std::int32_t pixels = 1 + (data[1] | data[2] << 8) % 4096;
    const std::uint8_t mode = data[3];
    const bool list = mode & 1;
    const bool starts = mode & 2;
    const int encoding = (mode >> 2) & 3;
    const int greys = (mode >> 4) & 3;
    const bool arranged = mode & 0x40;  // the weights arranged beforehand (double lanes)
    Bytes bytes(data + 4, size - 4);

    std::vector<std::uint8_t> image(static_cast<std::size_t>(pixels));
    for (auto& g : image) {
        const std::uint8_t b = bytes.Next();
        g = greys == 0   ? b
            : greys == 1 ? (b & 1 ? 0 : 255)
            : greys == 2 ? (b % 3 == 0 ? 255 : b)
                         : std::uint8_t(b % 6 * 51);
    }
    std::vector<std::uint16_t> listed;
    for (std::int32_t p = 0; p < pixels; ++p)
        if (image[std::size_t(p)] != 255) listed.push_back(std::uint16_t(p));
    std::vector<float> weights(static_cast<std::size_t>(count) * pixels);
    for (float& w : weights) w = Weight(bytes, encoding);
    std::vector<const float*> blocks;
    for (std::int32_t k = 0; k < count; ++k)
        blocks.push_back(weights.data() + std::size_t(k) * pixels);
    std::vector<float> start(static_cast<std::size_t>(count), 0.0f);
    if (starts)
        for (float& s : start) s = Weight(bytes, 3) * (bytes.Next() & 1 ? 1.0f : 0x1p-120f);

    for (const LaneKind kind : {LaneKind::Avx512, LaneKind::Avx2}) {
        formes::SetRecognitionLanes(kind);
        if (formes::RecognitionLanes() != kind) continue;
        const std::int32_t group = formes::LaneGroupNeurons(kind);
        for (std::int32_t k0 = 0; k0 < count; k0 += group) {
            const std::int32_t n = std::min(group, count - k0);
            const std::vector<const float*> some(blocks.begin() + k0, blocks.begin() + k0 + n);
            const std::vector<float> from(start.begin() + k0, start.begin() + k0 + n);
            formes::ClearFloatFaults();
            const formes::testing::LaneComparison c = formes::testing::CompareLanes(
                kind, image.data(), some, pixels, from, list ? &listed : nullptr, arranged);
            // The lanes' own steps raise nothing; the extended chains after a stop may.
            if (c.differing != 0 || (!c.stopped && formes::FloatFaultRaised())) std::abort();
            const std::int64_t steps =
                std::int64_t(n) * (list ? std::int64_t(listed.size()) : pixels);
            totals.steps += steps;
            totals.extended += c.extended.lanes;
            totals.groups += list ? std::int64_t(listed.size()) : pixels;
            totals.groupsExtended += c.extended.groups;
            totals.blockSteps += c.extended.blockSteps;
        }
    }
    return 0;
}
