// The BMP Suite files against the corpus's reference pictures: the grey levels of
// our decode equal the grey levels of the reference's colours. Qt reads only the
// PNG references here; every BMP goes through our own reader.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "bmp/bmp_reader.h"
#include "grey.h"

namespace formes {
namespace {

namespace fs = std::filesystem;

const fs::path kSuite = fs::path(FORMES_SHARED_DIR) / "bmpsuite";

struct ReferenceCase {
    const char* bmp;        // under the corpus folder
    const char* reference;  // under html/
    // Largest grey difference allowed; above 0 only where the reference scales a
    // channel differently from our rounding rule (see the table).
    int tolerance = 0;
};

std::ostream& operator<<(std::ostream& out, const ReferenceCase& c) { return out << c.bmp; }

class BmpSuiteReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(BmpSuiteReference, GreyLevelsEqualThoseOfTheReferencePicture) {
    const ReferenceCase& c = GetParam();
    const fs::path bmp = kSuite / c.bmp;
    const fs::path png = kSuite / "html" / c.reference;
    if (!fs::is_directory(kSuite / "html")) {
        GTEST_SKIP() << "BMP Suite not found in " << kSuite << "; reference tests skipped";
    }
    ASSERT_TRUE(fs::exists(bmp)) << bmp;
    ASSERT_TRUE(fs::exists(png)) << png;
    QImage reference(QString::fromStdString(png.string()));
    ASSERT_FALSE(reference.isNull()) << "cannot read " << png;
    // Not premultiplied: the colour of a transparent pixel stays as stored.
    reference = reference.convertToFormat(QImage::Format_ARGB32);

    const RgbImage image = ReadBmpFile(bmp.string(), 160);
    ASSERT_TRUE(image.decoded());
    ASSERT_EQ(image.width, reference.width());
    ASSERT_EQ(image.height, reference.height());
    const std::vector<std::uint8_t> grey = ToGrey(image);

    int worst = 0;
    int differing = 0;
    int compared = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const QRgb p = reference.pixel(x, y);
            // A fully transparent reference pixel shows no colour, while we keep the
            // stored colour whatever its alpha: nothing to compare there.
            if (qAlpha(p) == 0) continue;
            ++compared;
            const int expected =
                GreyLevel(std::uint8_t(qRed(p)), std::uint8_t(qGreen(p)), std::uint8_t(qBlue(p)));
            const int got = grey[std::size_t(y) * std::size_t(image.width) + std::size_t(x)];
            const int difference = std::abs(expected - got);
            if (difference > 0) ++differing;
            if (difference > worst) worst = difference;
        }
    }
    EXPECT_GT(compared, image.width * image.height / 2);
    EXPECT_LE(worst, c.tolerance) << differing << " of " << compared << " pixels differ";
}

const ReferenceCase kCases[] = {
    {"g/pal1.bmp", "pal1.png"},
    {"g/pal1bg.bmp", "pal1bg.png"},
    {"g/pal1wb.bmp", "pal1.png"},
    {"g/pal4.bmp", "pal4.png"},
    {"g/pal4gs.bmp", "pal4gs.png"},
    {"g/pal4rle.bmp", "pal4.png"},
    {"g/pal8-0.bmp", "pal8.png"},
    {"g/pal8.bmp", "pal8.png"},
    {"g/pal8gs.bmp", "pal8gs.png"},
    {"g/pal8os2.bmp", "pal8.png"},
    {"g/pal8rle.bmp", "pal8.png"},
    {"g/pal8topdown.bmp", "pal8.png"},
    {"g/pal8v4.bmp", "pal8.png"},
    {"g/pal8v5.bmp", "pal8.png"},
    {"g/pal8w124.bmp", "pal8w124.png"},
    {"g/pal8w125.bmp", "pal8w125.png"},
    {"g/pal8w126.bmp", "pal8w126.png"},
    {"g/rgb16-565.bmp", "rgb16-565.png"},
    {"g/rgb16-565pal.bmp", "rgb16-565.png"},
    {"g/rgb16.bmp", "rgb16.png"},
    {"g/rgb16bfdef.bmp", "rgb16.png"},
    {"g/rgb24.bmp", "rgb24.png"},
    {"g/rgb24pal.bmp", "rgb24.png"},
    {"g/rgb32.bmp", "rgb24.png"},
    {"g/rgb32bf.bmp", "rgb24.png"},
    {"g/rgb32bfdef.bmp", "rgb24.png"},
    {"q/pal1p1.bmp", "pal1p1.png"},
    {"q/pal2.bmp", "pal2.png"},
    {"q/pal2color.bmp", "pal2color.png"},
    // Skipped pixels take palette colour 0: the "-0" renderings.
    {"q/pal4rlecut.bmp", "pal4rlecut-0.png"},
    {"q/pal4rletrns.bmp", "pal4rletrns-0.png"},
    {"q/pal8rlecut.bmp", "pal8rlecut-0.png"},
    {"q/pal8rletrns.bmp", "pal8rletrns-0.png"},
    {"q/pal8offs.bmp", "pal8.png"},
    {"q/pal8os2-hs.bmp", "pal8.png"},
    {"q/pal8os2-sz.bmp", "pal8.png"},
    {"q/pal8os2sp.bmp", "pal8.png"},
    {"q/pal8os2v2-16.bmp", "pal8.png"},
    {"q/pal8os2v2-40sz.bmp", "pal8.png"},
    {"q/pal8os2v2-sz.bmp", "pal8.png"},
    {"q/pal8os2v2.bmp", "pal8.png"},
    {"q/pal8oversizepal.bmp", "pal8.png"},
    {"q/rgb16-231.bmp", "rgb16-231.png"},
    {"q/rgb16-3103.bmp", "rgb16-3103.png"},
    {"q/rgb16faketrns.bmp", "rgb16faketrns.png"},
    {"q/rgb24largepal.bmp", "rgb24.png"},
    {"q/rgb24lprof.bmp", "rgb24.png"},
    {"q/rgb24prof.bmp", "rgb24.png"},
    // 11-bit red 1690 of 2047 is 210.53: the reference shows 210, our rounding
    // gives 211 (54 pixels end one grey level apart).
    {"q/rgb32-111110.bmp", "rgb24.png", 1},
    {"q/rgb32-7187.bmp", "rgb32-7187.png"},
    {"q/rgb32-xbgr.bmp", "rgb24.png"},
    // fakealpha.png uses the unused byte as alpha; we ignore it like the plain
    // 32-bit layout says, which is rgb24.png.
    {"q/rgb32fakealpha.bmp", "rgb24.png"},
    {"q/rgb32h52.bmp", "rgb24.png"},
    {"q/rgba16-1924.bmp", "rgba16-1924.png"},
    {"q/rgba16-4444.bmp", "rgba16-4444.png"},
    {"q/rgba16-5551.bmp", "rgba16-5551.png"},
    {"q/rgba32-1.bmp", "rgba32.png"},
    {"q/rgba32-1010102.bmp", "rgba32-1010102.png"},
    {"q/rgba32-2.bmp", "rgba32.png"},
    {"q/rgba32-61754.bmp", "rgba32-61754.png"},
    {"q/rgba32-81284.bmp", "rgba32-81284.png"},
    {"q/rgba32abf.bmp", "rgba32.png"},
    {"q/rgba32h56.bmp", "rgba32.png"},
    {"b/rgb16-880.bmp", "rgb16-880.png"},
};

std::string CaseName(const ::testing::TestParamInfo<ReferenceCase>& info) {
    std::string name = info.param.bmp;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, BmpSuiteReference, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace formes
