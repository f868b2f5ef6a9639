// Visit photos: fill-and-crop geometry, the image codec and the command end to end.
#include <gtest/gtest.h>
#include <vips/vips8>
#include <webp/decode.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/state_registry.h"
#include "commands/photos.h"
#include "host/call.h"
#include "host/dispatch.h"
#include "imaging/fill_crop.h"
#include "imaging/photo_codec.h"
#include "imaging/png_rows.h"
#include "test_support.h"
#include "tests/support/png_chunks.h"

using namespace commands;  // the commands under test

namespace {

using testing_support::expect_error;
using testing_support::expect_ok;
using vips::VImage;
namespace fs = std::filesystem;

// ---- geometry ---------------------------------------------------------------------------------

struct PlanCase {
    // The source size comes first. The expected plan then reads as scaled width, scaled height,
    // left and top, so {1067, 800, 133, 0} is a 1067 x 800 picture whose kept square starts at
    // column 133.
    int64_t width, height;
    imaging::FillCrop expected;
};

// The shorter side is scaled to 800 and the longer one follows the same ratio. For 4032 x 3024
// that gives 4032 * 800 / 3024 = 1066.67, rounded to 1067, and the square starts at (1067 - 800) /
// 2 = 133. The 1 x 60000 case reaches 48,000,000 rows, so the products need 64-bit arithmetic.
TEST(FillCropPlan, ScalesToCoverAndCentresTheSquare) {
    const PlanCase cases[] = {
        {4032, 3024, {1067, 800, 133, 0}},
        {3024, 4032, {800, 1067, 0, 133}},
        {1600, 1200, {1067, 800, 133, 0}},
        {400, 300, {1067, 800, 133, 0}},
        {900, 1600, {800, 1422, 0, 311}},
        {800, 800, {800, 800, 0, 0}},
        {300, 300, {800, 800, 0, 0}},
        // 1000.5 rounds away from zero; the offset (1001 - 800) / 2 rounds down.
        {2001, 1600, {1001, 800, 100, 0}},
        {1600, 2001, {800, 1001, 0, 100}},
        {1, 60000, {800, 48000000, 0, 23999600}},
        {60000, 1, {48000000, 800, 23999600, 0}},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // The last argument is the side of the square to cover, the same 800 that the stored
        // photos are checked against further down.
        const imaging::FillCrop plan = imaging::plan_fill_crop(c.width, c.height, 800);
        EXPECT_EQ(plan.scaled_width, c.expected.scaled_width);
        EXPECT_EQ(plan.scaled_height, c.expected.scaled_height);
        EXPECT_EQ(plan.left, c.expected.left);
        EXPECT_EQ(plan.top, c.expected.top);
    }
}

TEST(Lanczos3Taps, SameSizeIsTheIdentityAndWeightsSumToOne) {
    // At equal sizes the output pixels sit exactly on source pixels, where the Lanczos kernel is 1
    // at the centre and 0 at whole-pixel distances. A correct table therefore copies the source
    // unchanged.
    const imaging::AxisTaps same = imaging::lanczos3_taps(10, 10, 0, 10);
    for (int i = 0; i < 10; ++i) {
        // Checks that the run of taps reaches as far as pixel i. A run that ended before it would
        // hold nothing but zero weights and still satisfy the comparison below.
        ASSERT_EQ(same.first[i] + same.count[i] > i, true);
        for (int k = 0; k < same.count[i]; ++k) {
            // The weights of all output pixels lie in one flat array. Output pixel i owns count[i]
            // of them from offset[i] on, and the k-th applies to source pixel first[i] + k.
            const float w = same.weights[same.offset[i] + k];
            EXPECT_NEAR(w, same.first[i] + k == i ? 1.0f : 0.0f, 1e-6f);
        }
    }
    // Enlarging 3 pixels to 8 makes the kernel hang over both borders at nearly every position.
    // The weights must still add up to one there, or a flat picture would come out darker or
    // brighter at its edges.
    const imaging::AxisTaps up = imaging::lanczos3_taps(3, 8, 0, 8);
    for (size_t i = 0; i < up.count.size(); ++i) {
        float sum = 0;
        for (int k = 0; k < up.count[i]; ++k) sum += up.weights[up.offset[i] + k];
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
    }
    // An enlargement reads only the source pixels near the kept run.
    const imaging::AxisTaps tall = imaging::lanczos3_taps(60000, 48000000, 23999600, 800);
    // The scale is 48,000,000 / 60,000 = 800, so the kept run from 23,999,600 to 24,000,400 covers
    // source positions 29,999.5 to 30,000.5. Three more pixels of kernel reach on either side stay
    // well inside 29,990 to 30,010.
    EXPECT_GE(tall.source_first, 29990);
    EXPECT_LE(tall.source_end, 30010);
}

// ---- generated pictures ----------------------------------------------------------------------

void start_vips() {
    // Initialising libvips again after the first time is harmless, so tests can call this in
    // whatever order they run. A failed assertion here marks the test as failed but returns from
    // this helper alone.
    ASSERT_EQ(vips_init("quirovana-tests"), 0);
}

// Left part dark, right part bright (or top/bottom for `horizontal_edge`), with bands 1-4.
VImage two_tone(int width, int height, int bands, int edge, bool horizontal_edge = false) {
    // VImage::xyz yields an image whose band 0 holds each pixel's x and band 1 its y, so choosing
    // the band chooses between a vertical and a horizontal edge.
    const VImage coord =
        horizontal_edge ? VImage::xyz(width, height)[1] : VImage::xyz(width, height)[0];
    // The pixel at `edge` itself is already bright: with edge 2016, columns 0 to 2015 are 30 and
    // column 2016 is the first at 220. Both tones keep away from 0 and 255, which leaves room for
    // ringing to show instead of being clipped.
    VImage tone = (coord >= edge).ifthenelse(220, 30).cast(VIPS_FORMAT_UCHAR);
    // The bands are copies of one plane, so with four bands the alpha carries the same two tones
    // and the picture is partly transparent on both sides.
    std::vector<VImage> planes(bands, tone);
    return bands == 1 ? tone : VImage::bandjoin(planes);
}

// The suffix picks the encoder, as in ".png" or ".jpg". libvips allocates the encoded buffer and
// leaves it to the caller, so it is copied into a vector and released with g_free. The option list
// is used up by the call and can't be passed a second time.
std::vector<uint8_t> to_bytes(const VImage& image, const char* suffix,
                              vips::VOption* options = nullptr) {
    void* data = nullptr;
    size_t size = 0;
    image.write_to_buffer(suffix, &data, &size, options);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    g_free(data);
    return bytes;
}

// A 24-bit bottom-up BMP of a two-tone picture.
std::vector<uint8_t> bmp_bytes(int width, int height, int edge) {
    // BMP rows are padded to a multiple of four bytes. A width of 120 gives 360 bytes and needs no
    // padding, while a width of 50 would give 150 and be rounded up to 152.
    const int row = (width * 3 + 3) / 4 * 4;
    // The 54 bytes are the 14-byte file header and the 40-byte info header. Zero filling supplies
    // the header fields not set below, such as "no compression", and the row padding.
    std::vector<uint8_t> out(54 + static_cast<size_t>(row) * height, 0);
    // Copies the value in the host's byte order, which has to be little-endian for the BMP fields
    // to come out right.
    const auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, static_cast<uint32_t>(out.size()));
    // Offset 10 says where the pixels start and offset 14 gives the size of the info header. Both
    // must agree with the 54 bytes reserved above.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    // A positive height declares the rows as stored from the bottom up. The tone depends on x
    // alone, so the picture looks the same in either row order.
    put32(22, static_cast<uint32_t>(height));
    out[26] = 1;
    out[28] = 24;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &out[54 + static_cast<size_t>(y) * row + x * 3];
            // Equal values in the three bytes make the blue-green-red order of BMP irrelevant to
            // the result.
            p[0] = p[1] = p[2] = x >= edge ? 220 : 30;
        }
    }
    return out;
}

// An ICO whose entries are PNG pictures, in the order given.
std::vector<uint8_t> ico_bytes(const std::vector<std::pair<int, std::vector<uint8_t>>>& entries) {
    std::vector<uint8_t> out = {0, 0, 1, 0, static_cast<uint8_t>(entries.size()), 0};
    // Picture data starts after the 6-byte header and one 16-byte directory entry per picture, so
    // with two entries the first PNG begins at byte 38.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * entries.size());
    for (const auto& [side, png] : entries) {
        // ICO keeps a side in a single byte, and a side of 256 is written as 0, which is what the
        // mask yields.
        uint8_t entry[16] = {static_cast<uint8_t>(side & 0xFF),
                             static_cast<uint8_t>(side & 0xFF),
                             0,
                             0,
                             1,
                             0,
                             32,
                             0};
        const uint32_t size = static_cast<uint32_t>(png.size());
        // The last eight bytes of a directory entry are the length of the picture data and its
        // offset from the start of the file. The offset then moves on by that length, so the
        // second picture begins where the first one ends.
        std::memcpy(entry + 8, &size, 4);
        std::memcpy(entry + 12, &offset, 4);
        out.insert(out.end(), entry, entry + 16);
        offset += size;
    }
    // The pictures must follow in the order of the directory, because the offsets written above
    // were counted up in that order.
    for (const auto& entry : entries)
        out.insert(out.end(), entry.second.begin(), entry.second.end());
    return out;
}

// A small PNG whose header claims width x height: only the header is ever read.
std::vector<uint8_t> png_claiming(uint32_t width, uint32_t height) {
    // Starts from a real 1 x 1 RGBA file, so the claimed size counts four bytes a pixel: 20000 x
    // 10000 stands for 800,000,000 bytes of pixels.
    std::vector<uint8_t> png = to_bytes(
        VImage::black(1, 1, VImage::option()->set("bands", 4)).cast(VIPS_FORMAT_UCHAR), ".png");
    const auto be32 = [&](size_t at, uint32_t v) {
        // PNG stores its integers with the highest byte first, unlike the BMP, ICO and RIFF fields
        // elsewhere in these helpers.
        png[at] = v >> 24, png[at + 1] = v >> 16, png[at + 2] = v >> 8, png[at + 3] = v;
    };
    be32(16, width);
    be32(20, height);
    // The header chunk's CRC covers its 4 type bytes and 13 data bytes, 17 from offset 12 on, and
    // is stored at 29. Without a fresh CRC the file would be rejected as damaged and the size
    // limit would never be reached.
    be32(29, png_chunks::crc32(&png[12], 17));
    return png;
}

// A whole GIF of one pixel.
const std::vector<uint8_t> kGif = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                   0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04,
                                   0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01,
                                   0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};

// ---- the stored file -------------------------------------------------------------------------

struct WebpLayout {
    // Chunk names in file order, repeats included. The size and the alpha flag keep their defaults
    // when the file has no VP8L chunk.
    std::vector<std::string> chunks;
    int width = 0, height = 0;
    bool alpha_hint = false;
};

// Reads four bytes from `at`, which the caller must keep inside the buffer. The top byte is
// widened to unsigned before the shift, since a value of 128 or more shifted by 24 would not fit a
// signed int.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Walks the RIFF chunks and reads the VP8L header.
WebpLayout read_layout(const std::vector<uint8_t>& file) {
    WebpLayout layout;
    EXPECT_GE(file.size(), 12u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    // The RIFF size counts what follows the size field, so the name and the field itself add 8
    // bytes. Equality also shows that nothing trails the container.
    EXPECT_EQ(le32(file, 4) + 8, file.size());
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "WEBP");
    for (size_t at = 12; at + 8 <= file.size();) {
        const std::string name(file.begin() + at, file.begin() + at + 4);
        const uint32_t size = le32(file, at + 4);
        layout.chunks.push_back(name);
        if (name == "VP8L") {
            EXPECT_EQ(file[at + 8], 0x2F);
            // After the signature byte come 14 bits of width less one, 14 bits of height less one
            // and the alpha bit. A side of 800 is therefore stored as 799, and the alpha bit is
            // number 28.
            const uint32_t bits = le32(file, at + 9);
            layout.width = static_cast<int>((bits & 0x3FFF) + 1);
            layout.height = static_cast<int>(((bits >> 14) & 0x3FFF) + 1);
            layout.alpha_hint = (bits >> 28) & 1;
        }
        // Chunks are padded to an even length, and the pad byte is not part of the stored size: a
        // chunk of 101 bytes moves the position by 8 + 101 + 1.
        at += 8 + size + (size & 1);
    }
    return layout;
}

std::vector<uint8_t> read_file(const fs::path& path) {
    // A file that can't be opened gives an empty vector and no error, so callers notice it through
    // their checks on the contents.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Lanczos3Resample, AgreesWithVipsReductionAwayFromTheBorders) {
    start_vips();
    // One band of blurred noise and two ramps, one along x up to about 239 and one along y up to
    // 199. The ramps differ by direction, so swapped axes or bands would show up as large
    // differences.
    const VImage noise =
        VImage::bandjoin(
            {VImage::gaussnoise(300, 200, VImage::option()->set("sigma", 60.0)).gaussblur(1.5),
             VImage::xyz(300, 200)[0] * 0.8, VImage::xyz(300, 200)[1]})
            .cast(VIPS_FORMAT_UCHAR)
            .copy_memory();
    // The two scales differ slightly, 160 / 300 and 107 / 200, so the vertical one is passed
    // separately. A gap of 0 turns off the faster block shrink that libvips may do first, leaving
    // the plain Lanczos reduction to compare with.
    const VImage reference = noise.resize(160.0 / 300, VImage::option()
                                                           ->set("vscale", 107.0 / 200)
                                                           ->set("kernel", VIPS_KERNEL_LANCZOS3)
                                                           ->set("gap", 0.0));
    const imaging::AxisTaps x = imaging::lanczos3_taps(300, 160, 0, 160);
    const imaging::AxisTaps y = imaging::lanczos3_taps(200, 107, 0, 107);
    size_t size = 0;
    // The pixels are a libvips allocation that must be released with g_free, hence the deleter.
    // `size` is filled in but not needed, as the dimensions are known.
    std::unique_ptr<void, decltype(&g_free)> memory(noise.write_to_memory(&size), g_free);
    const std::vector<float> ours =
        imaging::resample(static_cast<const uint8_t*>(memory.get()), 3, false, 255.0f, x, y, 3);
    ASSERT_EQ(reference.width(), 160);
    ASSERT_EQ(reference.height(), 107);
    std::unique_ptr<void, decltype(&g_free)> theirs(
        reference.cast(VIPS_FORMAT_FLOAT).write_to_memory(&size), g_free);
    const float* expected = static_cast<const float*>(theirs.get());
    double worst = 0;
    // Near the borders the two sides may treat missing source pixels differently. The kernel
    // reaches 3 output pixels when reducing, so a margin of 8 leaves those pixels out of the
    // comparison.
    for (int row = 8; row < 99; ++row) {
        for (int col = 8; col < 152; ++col) {
            for (int b = 0; b < 3; ++b) {
                // Both buffers hold rows one after another with the bands of a pixel side by side,
                // so the index is (row * 160 + col) * 3 + b.
                const size_t at = (static_cast<size_t>(row) * 160 + col) * 3 + b;
                worst = std::max(worst, static_cast<double>(std::abs(expected[at] - ours[at])));
            }
        }
    }
    // vips keeps 8-bit results and fixed-point weights at 1/64 pixel steps: a level or so apart.
    EXPECT_LT(worst, 2.0);
}

// A gallery tile: a lossy copy whose shorter side is the tile's, its alpha kept; a picture no
// larger than the tile gets none, and what is not WebP is refused.
TEST(WebpTile, ScalesTheShorterSideToTheTileAndKeepsAlpha) {
    start_vips();
    struct Case {
        int width, height, bands;
        int tile_width, tile_height;
        bool alpha;
    };
    // The longer side follows the shorter one and is rounded: 800 * 400 / 600 = 533.33 becomes
    // 533, and 1000 * 400 / 600 = 666.67 becomes 667.
    const Case cases[] = {
        {800, 800, 3, 400, 400, false},
        {800, 600, 4, 533, 400, true},
        {600, 1000, 3, 400, 667, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const auto stored = to_bytes(two_tone(c.width, c.height, c.bands, c.width / 2), ".webp",
                                     VImage::option()->set("lossless", true));
        // Two layers are unwrapped here: the result says whether the bytes could be handled, and
        // the optional inside it whether a tile was worth making.
        const auto tile = expect_ok(imaging::webp_tile(stored, 400));
        ASSERT_TRUE(tile.has_value());
        WebPBitstreamFeatures features;
        ASSERT_EQ(WebPGetFeatures(tile->data(), tile->size(), &features), VP8_STATUS_OK);
        EXPECT_EQ(features.width, c.tile_width);
        EXPECT_EQ(features.height, c.tile_height);
        EXPECT_EQ(features.has_alpha != 0, c.alpha);
        EXPECT_EQ(features.format, 1);  // lossy
    }
    // With a shorter side of exactly 400 there is nothing to reduce, which is a success without a
    // tile. The PNG below is an error instead, although it is large enough.
    const auto small = to_bytes(two_tone(400, 500, 3, 200), ".webp");
    EXPECT_FALSE(expect_ok(imaging::webp_tile(small, 400)).has_value());
    EXPECT_FALSE(imaging::webp_tile(to_bytes(two_tone(800, 800, 3, 400), ".png"), 400).ok());
}

// ---- the command -----------------------------------------------------------------------------

constexpr const char* kClient = "11111111-1111-4111-8111-111111111111";
// The ids contain hyphens but no underscore. The dispatch test relies on that when it finds the
// photo id after the second underscore of the file name.
constexpr const char* kVisit = "22222222-2222-4222-8222-222222222222";

class PhotoTest : public testing_support::DataFolderTest {
  protected:
    // Foreign keys are enforced, as the test with an unknown visit shows, so a user, a client and
    // a visit have to exist before a photo can be recorded.
    void SetUp() override {
        DataFolderTest::SetUp();
        start_vips();
        exec("INSERT INTO users (id, name, pin_hash, role) VALUES ('u1', 'Ana', 'x', 'admin')");
        exec(std::string("INSERT INTO clients (id, name, phone) VALUES ('") + kClient +
             "', 'João', '1')");
        exec(std::string("INSERT INTO visits (id, client_id, user_id, visit_date, services, "
                         "total_amount, payment_method) VALUES ('") +
             kVisit + "', '" + kClient + "', 'u1', '2025-01-01', '[]', 10, 'cash')");
    }

    Result<std::string> save(const std::vector<uint8_t>& bytes, const std::string& client = kClient,
                             const std::string& visit = kVisit) {
        ::testing::internal::CaptureStdout();
        // Calls the command function directly, without the command table or a worker thread. The
        // output it prints is caught in stdout_ and replaces that of the previous call. GoogleTest
        // allows one capture at a time, so save must not be called inside another one.
        auto result = process_and_save_photo(state_, client, visit, bytes, std::nullopt,
                                             std::nullopt, std::nullopt);
        stdout_ = ::testing::internal::GetCapturedStdout();
        return result;
    }

    std::vector<fs::path> media_files() const {
        // Lists whatever lies in the folder, in no particular order, so a leftover partial file
        // would be counted as well.
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(state_.media_dir))
            files.push_back(entry.path());
        return files;
    }

    fs::path stored_path(const std::string& id) const {
        // The name is taken from the database row, so a test that reads a photo back also proves
        // that the row points at the file that was written.
        return state_.media_dir /
               scalar("SELECT file_path FROM visit_photos WHERE id = '" + id + "'");
    }

    // The stored picture, decoded back, after checking its container.
    VImage stored(const std::string& id) {
        const std::vector<uint8_t> file = read_file(stored_path(id));
        const WebpLayout layout = read_layout(file);
        // Exactly one lossless image chunk is allowed. An extended header or a metadata chunk such
        // as EXIF or a colour profile would add a name to the list and fail here.
        EXPECT_EQ(layout.chunks, std::vector<std::string>{"VP8L"});
        EXPECT_EQ(layout.width, 800);
        EXPECT_EQ(layout.height, 800);
        // libvips reads from the given buffer without copying it, so the bytes are held in a
        // member while the picture is decoded. Tests also inspect file_ afterwards, which means it
        // describes the photo passed to the latest stored call.
        file_ = file;
        VImage image = VImage::new_from_buffer(file_.data(), file_.size(), "");
        // Forces the whole picture to be decoded into memory now, so the getpoint calls in the
        // tests read finished pixels and do not decode again.
        return image.copy_memory();
    }

    std::string stdout_;
    std::vector<uint8_t> file_;
};

TEST_F(PhotoTest, LandscapeJpegKeepsTheCentredSquareFromColumn133) {
    // 4032 x 3024 scales to 1067 x 800; the source edge at 2016 lands at 533.33 - 133 = 400.33.
    const auto jpeg = to_bytes(two_tone(4032, 3024, 3, 2016), ".jpg");
    const std::string id = expect_ok(save(jpeg));
    const VImage out = stored(id);
    EXPECT_EQ(out.bands(), 3);
    // Columns 396 and 404 lie on either side of the edge at about 400. The limits of 60 and 190
    // leave slack around 30 and 220 for JPEG loss and for ringing of the Lanczos kernel. A square
    // cut from the left would still be dark at column 404.
    EXPECT_LT(out.getpoint(396, 400)[0], 60);
    EXPECT_GT(out.getpoint(404, 400)[0], 190);
    EXPECT_LT(out.getpoint(0, 0)[0], 60);
    EXPECT_GT(out.getpoint(799, 799)[0], 190);
}

TEST_F(PhotoTest, PortraitJpegKeepsTheCentredSquareFromRow133) {
    // The landscape case turned on its side: the edge at row 2016 scales to about 533 and, less
    // the 133 rows cut off the top, lands near row 400.
    const auto jpeg = to_bytes(two_tone(3024, 4032, 3, 2016, true), ".jpg");
    const VImage out = stored(expect_ok(save(jpeg)));
    EXPECT_LT(out.getpoint(400, 396)[0], 60);
    EXPECT_GT(out.getpoint(400, 404)[0], 190);
}

TEST_F(PhotoTest, JpegIsTurnedUprightByItsExifOrientation) {
    // Stored 400 x 200 with orientation 6 (turn clockwise): shown 200 x 400, the dark left half
    // on top. Upright it scales to 800 x 1600 and the edge lands on row 400 of the square.
    VImage source = two_tone(400, 200, 3, 200).copy();
    // The orientation is set on a copy and travels in the JPEG's metadata, while the stored pixels
    // stay unturned. The decoder has to read it and turn the picture itself.
    source.set(VIPS_META_ORIENTATION, 6);
    const VImage out = stored(expect_ok(save(to_bytes(source, ".jpg"))));
    EXPECT_LT(out.getpoint(400, 380)[0], 60);
    EXPECT_GT(out.getpoint(400, 420)[0], 190);
    // Both ends of row 380 must be dark. Had the orientation been ignored, the split would still
    // run from left to right and column 790 would be bright.
    EXPECT_LT(out.getpoint(10, 380)[0], 60);
    EXPECT_LT(out.getpoint(790, 380)[0], 60);
}

TEST_F(PhotoTest, SmallPngIsEnlargedWithNothingCut) {
    // The scale is 800 / 300, so the edge at 150 lands on 400 and the kernel reaches 8 output
    // pixels. Columns 390 and 410 are out of that reach, and neither format loses anything, so
    // exact tones can be expected.
    const VImage out = stored(expect_ok(save(to_bytes(two_tone(300, 300, 3, 150), ".png"))));
    EXPECT_EQ(out.bands(), 3);
    EXPECT_EQ(out.getpoint(390, 400)[0], 30);
    EXPECT_EQ(out.getpoint(410, 400)[0], 220);
    EXPECT_EQ(out.getpoint(0, 0)[0], 30);
    EXPECT_EQ(out.getpoint(799, 799)[0], 220);
}

TEST_F(PhotoTest, TransparencyIsKeptAndOtherPicturesAreOpaque) {
    // RGBA: transparent on the left half, opaque on the right.
    const VImage colour = two_tone(400, 400, 3, 200);
    const VImage alpha =
        (VImage::xyz(400, 400)[0] >= 200).ifthenelse(255, 0).cast(VIPS_FORMAT_UCHAR);
    const VImage out = stored(expect_ok(save(to_bytes(colour.bandjoin(alpha), ".png"))));
    // file_ still holds the bytes of the photo just decoded. The header's alpha flag is checked
    // apart from the band count, since the two come from different readers.
    EXPECT_TRUE(read_layout(file_).alpha_hint);
    ASSERT_EQ(out.bands(), 4);
    EXPECT_EQ(out.getpoint(100, 400)[3], 0);
    EXPECT_EQ(out.getpoint(700, 400)[3], 255);
    EXPECT_EQ(out.getpoint(700, 400)[0], 220);

    const VImage jpeg_out = stored(expect_ok(save(to_bytes(colour, ".jpg"))));
    EXPECT_FALSE(read_layout(file_).alpha_hint);
    EXPECT_EQ(jpeg_out.bands(), 3);

    // Grey with alpha keeps its alpha too.
    const VImage grey_alpha = stored(expect_ok(save(to_bytes(colour[0].bandjoin(alpha), ".png"))));
    ASSERT_EQ(grey_alpha.bands(), 4);
    EXPECT_EQ(grey_alpha.getpoint(100, 400)[3], 0);
}

TEST_F(PhotoTest, ColourUnderTransparentPixelsDoesNotBleed) {
    // Invisible red on the left, opaque blue on the right: reduced and enlarged, the partly
    // transparent pixels along the edge stay blue.
    for (const int side : {1600, 300}) {
        SCOPED_TRACE(side);
        // The comparison gives a mask of 0 or 255, and XOR with 255 inverts it. Used as red, blue
        // and alpha, these make the left half red and invisible and the right half blue and
        // opaque.
        const VImage right = VImage::xyz(side, side)[0] >= side / 2;
        const VImage rgba =
            VImage::bandjoin({(right ^ 255).cast(VIPS_FORMAT_UCHAR),
                              VImage::black(side, side).cast(VIPS_FORMAT_UCHAR),
                              right.cast(VIPS_FORMAT_UCHAR), right.cast(VIPS_FORMAT_UCHAR)});
        const VImage out = stored(expect_ok(save(to_bytes(rgba, ".png"))));
        ASSERT_EQ(out.bands(), 4);
        int partly = 0;
        for (int x = 390; x < 410; ++x) {
            const std::vector<double> px = out.getpoint(x, 400);
            if (px[3] > 0 && px[3] < 255) ++partly;
            // The colour of a fully transparent pixel can't be seen, so it is left unchecked.
            // Scaling the colours without weighting them by alpha would give a half-covered pixel
            // about half of the red, far above the limit of 1.
            if (px[3] > 0) {
                EXPECT_LE(px[0], 1) << x;
            }
        }
        // Makes sure that partly transparent pixels were met near the edge. If there were none,
        // the colour check would have had nothing to prove.
        EXPECT_GT(partly, 0);
    }
}

TEST_F(PhotoTest, SixteenBitPngIsStoredWithEightBits) {
    // The mask divided by 255 is 0 or 1, which gives 257 * 40 = 10280 on the left and 65535 on the
    // right. Divided by 257 these are the 40 and 255 expected below.
    const VImage deep = (VImage::xyz(1000, 900)[0] >= 500) / 255 * (65535 - 257 * 40) + 257 * 40;
    // The interpretation tells libvips that the values span the full 16-bit range, so the PNG is
    // written with 16 bits a sample.
    const VImage rgb16 =
        VImage::bandjoin({deep, deep, deep})
            .cast(VIPS_FORMAT_USHORT)
            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16));
    const VImage out = stored(expect_ok(save(to_bytes(rgb16, ".png"))));
    EXPECT_EQ(out.format(), VIPS_FORMAT_UCHAR);
    EXPECT_EQ(out.getpoint(10, 10)[0], 40);
    EXPECT_EQ(out.getpoint(790, 10)[0], 255);
}

TEST_F(PhotoTest, GreyCmykAndDeepGreyWithAlphaDecode) {
    const VImage grey = two_tone(900, 900, 1, 450);
    const VImage cmyk = two_tone(900, 900, 3, 450).colourspace(VIPS_INTERPRETATION_CMYK);
    // Confirms that the source really has four ink bands. Otherwise the "cmyk jpeg" case could
    // pass with an ordinary RGB file.
    ASSERT_EQ(cmyk.bands(), 4);
    // The mask of 0 or 255 times 257 gives 0 or 65535, the full range of a 16-bit alpha. The grey
    // band is widened the same way, 30 becoming 7710 and 220 becoming 56540.
    const VImage alpha16 = ((VImage::xyz(900, 900)[0] >= 450) * 257).cast(VIPS_FORMAT_USHORT);
    const VImage grey16 =
        (grey.cast(VIPS_FORMAT_USHORT) * 257)
            .cast(VIPS_FORMAT_USHORT)
            .bandjoin(alpha16)
            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_GREY16));
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        int bands;
    } cases[] = {
        {"grey jpeg", to_bytes(grey, ".jpg"), 3},
        {"cmyk jpeg", to_bytes(cmyk, ".jpg"), 3},
        {"16-bit grey with alpha", to_bytes(grey16, ".png"), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const VImage out = stored(expect_ok(save(c.bytes)));
        ASSERT_EQ(out.bands(), c.bands);
        // CMYK conversion and JPEG coding shift the tones, so the check asks for a clear step
        // between the two sides instead of exact values.
        EXPECT_GT(out.getpoint(790, 400)[0], out.getpoint(10, 400)[0] + 100);
    }
}

TEST_F(PhotoTest, BmpAndTheLargestIcoEntryDecode) {
    // 120 x 90 scales to 1067 x 800 with 133 columns cut from the left, which puts the edge at 60
    // near column 400. BMP loses nothing, so both tones come back exactly.
    const VImage bmp = stored(expect_ok(save(bmp_bytes(120, 90, 60))));
    EXPECT_EQ(bmp.getpoint(10, 400)[0], 30);
    EXPECT_EQ(bmp.getpoint(790, 400)[0], 220);

    const auto flat = [](int side, int value) {
        return to_bytes((VImage::black(side, side, VImage::option()->set("bands", 3)) + value)
                            .cast(VIPS_FORMAT_UCHAR),
                        ".png");
    };
    const auto small = flat(16, 30);
    const auto large = flat(64, 200);
    // The small entry comes first and has a different tone. A decoder that took the first entry
    // would give 30 and not 200.
    const VImage ico = stored(expect_ok(save(ico_bytes({{16, small}, {64, large}}))));
    EXPECT_EQ(ico.getpoint(400, 400)[0], 200);

    const auto webp =
        to_bytes(two_tone(900, 900, 3, 450), ".webp", VImage::option()->set("lossless", true));
    const VImage from_webp = stored(expect_ok(save(webp)));
    EXPECT_EQ(from_webp.getpoint(10, 400)[0], 30);
}

// Scaled pictures of 800 x 48,000,000 and more: only the kept square is ever computed, and a strip
// of a million pixels is stored in a moment rather than in minutes.
TEST_F(PhotoTest, ExtremeProportionsAreHandled) {
    const struct {
        const char* name;
        int length;
        bool tall;
    } cases[] = {
        {"tall, 60,000", 60000, true},
        {"wide, 60,000", 60000, false},
        {"tall, a million", 1000000, true},
        {"wide, a million", 1000000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The strip is one pixel thick, so the scale is 800 and the kept square spans just one
        // source pixel, from the middle of the last dark one to the middle of the first bright
        // one. That is why the checks look at positions 0 and 799, where the two tones are
        // reached.
        const VImage strip = c.tall ? two_tone(1, c.length, 1, c.length / 2, true)
                                    : two_tone(c.length, 1, 1, c.length / 2);
        const VImage out = stored(expect_ok(save(to_bytes(strip, ".png"))));
        // The square straddles the middle of the strip, where its two tones meet.
        EXPECT_EQ(c.tall ? out.getpoint(400, 0)[0] : out.getpoint(0, 400)[0], 30);
        EXPECT_EQ(c.tall ? out.getpoint(400, 799)[0] : out.getpoint(799, 400)[0], 220);
    }
}

// The row-by-row PNG reader gives exactly what the image library's loader gives, for every kind
// of PNG, also those that make libpng warn about a chunk it then drops; one whose image data does
// not read cleanly is left to the library.
TEST_F(PhotoTest, PngRowsAgreeWithTheLibraryLoader) {
    // The odd size matters for the packed formats: at 1 bit a pixel, a row of 37 takes 5 bytes and
    // leaves 3 bits unused, which a reader must skip. It also makes the passes of an interlaced
    // file uneven.
    const VImage noise =
        VImage::gaussnoise(37, 23, VImage::option()->set("mean", 128.0)->set("sigma", 60.0))
            .cast(VIPS_FORMAT_UCHAR);
    // Each band is the same noise turned another way, so the bands differ from one another and a
    // swapped channel is noticed.
    const VImage rgb =
        VImage::bandjoin(std::vector<VImage>{noise, noise.rot180(), noise.fliphor()});
    const VImage rgba = rgb.bandjoin(noise.flipver());
    // Adding 3 makes the high and low bytes differ in most samples: 100 becomes 25703, or 0x6467.
    // With the plain product 0x6464, bytes read in the wrong order would go unnoticed.
    const VImage rgb16 =
        (rgb.cast(VIPS_FORMAT_USHORT) * 257 + 3)
            .cast(VIPS_FORMAT_USHORT)
            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16));
    const VImage grey16 = rgb16[0].bandjoin(rgb16[2]).copy(
        VImage::option()->set("interpretation", VIPS_INTERPRETATION_GREY16));
    // Saving uses up the option list it is given, so every encode starts from a new one.
    const auto with = [] { return VImage::option(); };
    using namespace png_chunks;
    const struct {
        const char* name;
        std::vector<uint8_t> png;
    } cases[] = {
        {"grey", to_bytes(noise, ".png")},
        {"grey, alpha", to_bytes(noise.bandjoin(noise.rot180()), ".png")},
        {"rgb", to_bytes(rgb, ".png")},
        {"rgba", to_bytes(rgba, ".png")},
        {"rgb, interlaced", to_bytes(rgb, ".png", with()->set("interlace", true))},
        {"grey, 1 bit", to_bytes(noise, ".png", with()->set("bitdepth", 1))},
        {"grey, 2 bits", to_bytes(noise, ".png", with()->set("bitdepth", 2))},
        {"grey, 4 bits", to_bytes(noise, ".png", with()->set("bitdepth", 4))},
        {"palette", to_bytes(rgb, ".png", with()->set("palette", true))},
        {"palette, alpha", to_bytes(rgba, ".png", with()->set("palette", true))},
        {"palette, 2 bits",
         to_bytes(rgb, ".png", with()->set("palette", true)->set("bitdepth", 2))},
        {"16-bit rgb", to_bytes(rgb16, ".png")},
        {"16-bit grey, alpha", to_bytes(grey16, ".png")},
        // Files that make libpng warn about an ancillary chunk, which it then drops or ignores
        // (a transparency chunk too), or about bytes after the compressed stream.
        {"text chunk with a bad CRC",
         with_chunk_before_image(to_bytes(rgb, ".png"),
                                 with_wrong_crc(text_chunk("Comment", "corte")))},
        {"zero gamma", with_chunk_before_image(to_bytes(rgb, ".png"), gamma_chunk(0))},
        {"transparency chunk with a bad CRC",
         with_chunk_before_image(to_bytes(noise, ".png"), with_wrong_crc(Chunk{"tRNS", {0, 30}}))},
        {"data after the compressed stream",
         with_data_after_stream(to_bytes(rgb, ".png"), {0x01, 0x02, 0x03, 0x04})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reader returns nothing when it leaves a file to the library, so a value here means
        // that it handled the picture itself, warnings included.
        const auto rows = imaging::decode_png_rows(c.png, imaging::kDecodeLimitBytes);
        ASSERT_TRUE(rows.has_value());
        const VImage library =
            VImage::new_from_buffer(c.png.data(), c.png.size(), "",
                                    VImage::option()->set("fail_on", VIPS_FAIL_ON_TRUNCATED));
        // The shape is asserted before the pixels are compared, and the byte count after it, so
        // that memcmp never reads past the shorter buffer.
        ASSERT_EQ(rows->width, library.width());
        ASSERT_EQ(rows->height, library.height());
        ASSERT_EQ(rows->bands, library.bands());
        ASSERT_EQ(rows->sixteen_bit, library.format() == VIPS_FORMAT_USHORT);
        size_t size = 0;
        std::unique_ptr<void, decltype(&g_free)> pixels(library.write_to_memory(&size), g_free);
        ASSERT_EQ(rows->bytes.size(), size);
        EXPECT_EQ(std::memcmp(rows->bytes.data(), pixels.get(), size), 0);
    }
    std::vector<uint8_t> damaged = to_bytes(rgb, ".png");
    // XOR with a non-zero value is certain to change the byte, whatever it was.
    damaged[damaged.size() / 2] ^= 0x55;
    std::vector<uint8_t> truncated = to_bytes(rgb, ".png");
    truncated.resize(truncated.size() / 2);
    // Warnings and errors about the image data itself: a stream whose checksum is wrong, a
    // palette with a bad CRC.
    std::vector<Chunk> wrong_checksum = split(to_bytes(rgb, ".png"));
    for (Chunk& chunk : wrong_checksum) {
        // The image data is a zlib stream that ends in a checksum of the uncompressed bytes.
        // Changing its last byte leaves the pixels readable but makes the checksum fail.
        if (chunk.type == "IDAT") chunk.data.back() ^= 0x01;
    }
    std::vector<Chunk> palette = split(to_bytes(rgb, ".png", with()->set("palette", true)));
    // Sets the flag on the palette chunk and clears it on the others. Unlike a bad transparency
    // chunk, which is dropped, this one must make the reader give the file up.
    for (Chunk& chunk : palette) chunk.wrong_crc = chunk.type == "PLTE";
    EXPECT_FALSE(imaging::decode_png_rows(damaged, imaging::kDecodeLimitBytes));
    EXPECT_FALSE(imaging::decode_png_rows(truncated, imaging::kDecodeLimitBytes));
    EXPECT_FALSE(imaging::decode_png_rows(join(wrong_checksum), imaging::kDecodeLimitBytes));
    EXPECT_FALSE(imaging::decode_png_rows(join(palette), imaging::kDecodeLimitBytes));
    // The decoded picture takes 37 * 23 * 3 = 2553 bytes, so a limit one byte lower has to refuse
    // it.
    EXPECT_FALSE(imaging::decode_png_rows(to_bytes(rgb, ".png"), 37 * 23 * 3 - 1));
}

TEST_F(PhotoTest, UndecodableDataLeavesNoFileAndNoRow) {
    auto tiff = to_bytes(two_tone(50, 50, 3, 25), ".tif");
    auto truncated_jpeg = to_bytes(two_tone(600, 600, 3, 300), ".jpg");
    truncated_jpeg.resize(truncated_jpeg.size() / 2);
    const std::string text = "isto não é uma imagem";
    // A null message means that just the common prefix is checked, because the rest of the text
    // for a cut-off JPEG comes from the decoder. The remaining cases fix the whole message.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"gif", kGif, "The image format GIF is not supported"},
        {"tiff", tiff, "The image format TIFF is not supported"},
        {"text", std::vector<uint8_t>(text.begin(), text.end()),
         "The image format could not be determined"},
        {"empty", {}, "The image format could not be determined"},
        {"too large", png_claiming(20000, 10000), "Memory limit exceeded"},
        {"truncated", truncated_jpeg, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = expect_error(save(c.bytes));
        EXPECT_EQ(error.rfind("Erro ao decodificar a imagem: ", 0), 0u) << error;
        if (c.message) {
            EXPECT_EQ(error, std::string("Erro ao decodificar a imagem: ") + c.message);
        }
        // The progress line is printed before decoding, so it appears even for data that then
        // fails. rfind with position 0 is a "starts with" test, used here because the file name
        // contains a new photo id.
        EXPECT_EQ(
            stdout_.rfind(
                "Processando bytes de imagem recebidos -> " + state_.media_dir.string() + "/", 0),
            0u);
        EXPECT_TRUE(media_files().empty());
        EXPECT_EQ(count("visit_photos"), 0);
    }
}

TEST_F(PhotoTest, UnknownVisitKeepsTheFileWithoutARow) {
    // The picture is written before the row is inserted. When the foreign key rejects the row, the
    // file stays behind, as the checks below spell out.
    const std::string error =
        expect_error(save(to_bytes(two_tone(80, 80, 3, 40), ".png"), kClient, "no-such-visit"));
    EXPECT_EQ(error, "Erro ao salvar registro de foto no banco: FOREIGN KEY constraint failed");
    ASSERT_EQ(media_files().size(), 1u);
    EXPECT_EQ(read_layout(read_file(media_files()[0])).width, 800);
    EXPECT_EQ(count("visit_photos"), 0);
}

TEST_F(PhotoTest, IdsThatWouldLeaveTheMediaFolderAreRefused) {
    // With the folder gone, the last checks can show that the command creates it even when it then
    // refuses the ids.
    fs::remove_all(state_.media_dir);
    const auto png = to_bytes(two_tone(10, 10, 3, 5), ".png");
    // The explicit length keeps the zero byte inside the last id; without it the string would end
    // after "a".
    const std::vector<std::string> bad_ids = {
        "../x", "a/b", "a\\b", "..", ".", "", std::string("a\0b", 3)};
    for (const std::string& bad : bad_ids) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(
            expect_error(save(png, bad, kVisit)),
            "Identificador de cliente ou de atendimento inválido para o nome do arquivo da foto.");
        EXPECT_FALSE(expect_error(save(png, kClient, bad)).empty());
        // Refusal comes before the progress line, so nothing has been printed yet.
        EXPECT_TRUE(stdout_.empty());
    }
    EXPECT_TRUE(fs::is_directory(state_.media_dir));  // created first, as always
    EXPECT_TRUE(media_files().empty());
}

TEST_F(PhotoTest, MissingFolderErrorsAndFileCreationFailure) {
    // A file where the media folder should be: the folder step leaves it, creating the photo fails.
    fs::remove_all(state_.media_dir);
    // The temporary stream is closed at the end of the statement, leaving an ordinary file at the
    // folder's path. Opening a photo below it then fails with the system's "Not a directory"
    // error.
    std::ofstream(state_.media_dir) << "x";
    const std::string error = expect_error(save(to_bytes(two_tone(10, 10, 3, 5), ".png")));
    EXPECT_EQ(error, "Erro ao criar arquivo de destino: Not a directory");
    EXPECT_EQ(count("visit_photos"), 0);
}

// Through the command table, with the bytes as the page sends them.
class PhotoDispatchTest : public PhotoTest {
  protected:
    // The photo runs as a task: its reply comes from a worker thread, which is also where the
    // standard output line was written once it is in.
    host::Reply call(const std::string& args_json) {
        ::testing::internal::CaptureStdout();
        const host::Reply reply =
            testing_support::call_command(state_, "process_and_save_photo", args_json);
        // The worker may still be running when its reply arrives. Waiting for it before the
        // capture ends keeps its output in stdout_ and out of the next call's.
        host::wait_for_tasks();
        stdout_ = ::testing::internal::GetCapturedStdout();
        return reply;
    }

    static std::string byte_array(const std::vector<uint8_t>& bytes) {
        // Builds a JSON array of decimal numbers. to_string takes the byte as an integer, so 65 is
        // written as "65" and not as a letter.
        std::string out = "[";
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (i > 0) out += ',';
            out += std::to_string(bytes[i]);
        }
        out += ']';
        return out;
    }

    std::string args(const std::string& image, const std::string& extra = "") {
        // `image` is inserted as raw JSON, which lets a test pass invalid values too, and `extra`
        // must bring its own leading comma.
        return std::string("{\"clientId\":\"") + kClient + "\",\"visitId\":\"" + kVisit +
               "\",\"imageBytes\":" + image + extra + "}";
    }
};

TEST_F(PhotoDispatchTest, StoresTheRowAndRepliesWithThePhotoId) {
    const std::string image = byte_array(to_bytes(two_tone(64, 48, 3, 32), ".png"));
    // The optional texts are left out once and sent as null once. Both ways must store SQL NULL,
    // which the scalar helper shows as the text "NULL".
    const std::vector<std::string> extras = {
        "", ",\"styleName\":null,\"toolsUsed\":null,\"productsUsed\":null"};
    for (const std::string& extra : extras) {
        SCOPED_TRACE(extra);
        const host::Reply reply = call(args(image, extra));
        ASSERT_TRUE(reply.ok) << reply.json;
        const std::string id = nlohmann::json::parse(reply.json).get<std::string>();
        const std::string file_name =
            scalar("SELECT file_path FROM visit_photos WHERE id = '" + id + "'");
        EXPECT_EQ(file_name, std::string(kClient) + "_" + kVisit + "_" + id + ".webp");
        const size_t second = file_name.find('_', file_name.find('_') + 1);
        // The 6 taken off are the underscore before the id and the 5 characters of ".webp". What
        // remains is the id the command replied with.
        EXPECT_EQ(file_name.substr(second + 1, file_name.size() - second - 6), id);
        EXPECT_TRUE(fs::exists(state_.media_dir / file_name));
        EXPECT_EQ(stdout_, "Processando bytes de imagem recebidos -> " +
                               (state_.media_dir / file_name).string() + "\n");
        for (const char* column : {"style_name", "tools_used", "products_used"}) {
            EXPECT_EQ(scalar(std::string("SELECT ") + column + " FROM visit_photos WHERE id = '" +
                             id + "'"),
                      "NULL");
        }
        EXPECT_EQ(
            scalar("SELECT visit_id || ' ' || client_id FROM visit_photos WHERE id = '" + id + "'"),
            std::string(kVisit) + " " + kClient);
        // The "T" between date and time tells an ISO timestamp from the form with a space that
        // SQLite's own datetime() gives.
        EXPECT_NE(scalar("SELECT created_at FROM visit_photos WHERE id = '" + id + "'").find('T'),
                  std::string::npos);
    }
    const host::Reply named = call(args(image,
                                        ",\"styleName\":\"Fade Degradê\",\"toolsUsed\":\"Pente "
                                        "1.5\",\"productsUsed\":\"Pomada Matte\""));
    ASSERT_TRUE(named.ok) << named.json;
    const std::string id = nlohmann::json::parse(named.json).get<std::string>();
    EXPECT_EQ(scalar("SELECT style_name || '|' || tools_used || '|' || products_used FROM "
                     "visit_photos WHERE id = '" +
                     id + "'"),
              "Fade Degradê|Pente 1.5|Pomada Matte");
}

// The upload runs as a task: its reply comes from a worker thread, so the window's own thread is
// free to paint and to answer other calls while the picture is decoded, scaled and encoded.
TEST_F(PhotoDispatchTest, IsAnsweredFromAWorkerThread) {
    app::StateRegistry registry;
    // The registry gets a copy of the state, yet the row count at the end is read through state_,
    // so both have to work on the same database.
    testing_support::manage_copy(registry, state_);
    std::promise<std::thread::id> answered_on;
    std::future<std::thread::id> answered = answered_on.get_future();
    const std::string image = byte_array(to_bytes(two_tone(64, 48, 3, 32), ".png"));
    ::testing::internal::CaptureStdout();
    // The call returns true once the command is accepted. The reply callback captures the promise
    // by reference, so the promise has to live until the reply is in, which the get() below waits
    // for.
    EXPECT_TRUE(host::dispatch_command(
        host::Call{"process_and_save_photo", expect_ok(host::parse_call_args(args(image)))},
        [&answered_on](host::Reply reply) {
            EXPECT_TRUE(reply.ok) << reply.json;
            answered_on.set_value(std::this_thread::get_id());
        },
        registry));
    EXPECT_NE(answered.get(), std::this_thread::get_id());
    // The reply is sent from inside the task, so the task may not be over yet. Its end is awaited
    // before the capture is closed and the registry goes out of scope.
    host::wait_for_tasks();
    stdout_ = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(count("visit_photos"), 1);
}

TEST_F(PhotoDispatchTest, RefusesBytesOutOfRangeAndPassesAnEmptyArray) {
    // Bad arguments are refused while the call is being read, before the photo code runs, and the
    // reply is this prefix followed by the reason, as a JSON string.
    const std::string prefix = "invalid args `imageBytes` for command `process_and_save_photo`: ";
    const struct {
        std::string image;
        std::string reason;
    } cases[] = {
        {"[1,2,256]", "invalid value: integer `256`, expected u8"},
        {"[1,-1,2]", "invalid value: integer `-1`, expected u8"},
        {"\"abc\"", "invalid type: string \"abc\", expected a sequence"},
        {"[1,2.5]", "invalid type: floating point `2.5`, expected u8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        const host::Reply reply = call(args(c.image));
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(nlohmann::json::parse(reply.json).get<std::string>(), prefix + c.reason);
    }
    // An empty array is a valid list of bytes, so it passes the argument check and fails in the
    // decoder, with the decoder's own message and without the prefix.
    const host::Reply empty = call(args("[]"));
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(nlohmann::json::parse(empty.json).get<std::string>(),
              "Erro ao decodificar a imagem: The image format could not be determined");
    EXPECT_EQ(count("visit_photos"), 0);
}

}  // namespace
