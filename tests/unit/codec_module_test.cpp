// The photo decoder's module: where the program looks for it, what a missing or broken module
// gives, and that the module decodes as the linked decoder does, on the pool it is lent.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <vips/vips8>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/codec_loader.h"
#include "runtime/runtime.h"
#include "test_support.h"

namespace {

using testing_support::expect_error;
using testing_support::expect_ok;
using testing_support::TempDir;
namespace fs = std::filesystem;

const imaging::CodecServices kPool{runtime::spawn, 4};

TEST(CodecModule, IsLookedForBesideTheProgramThenInTheInstalledFolder) {
    struct Case {
        const char* program;
        const char* installed;
        std::vector<fs::path> expected;
    };
    const Case cases[] = {
        // An installed program, and the same package unpacked anywhere else.
        {"/usr/bin/quirovana", "../lib/quirovana",
         {"/usr/bin/quirovana-imaging.so", "/usr/lib/quirovana/quirovana-imaging.so"}},
        {"/tmp/root/usr/bin/quirovana", "../lib/x86_64-linux-gnu/quirovana",
         {"/tmp/root/usr/bin/quirovana-imaging.so",
          "/tmp/root/usr/lib/x86_64-linux-gnu/quirovana/quirovana-imaging.so"}},
        // A build folder, where the module is built beside the program.
        {"/home/ana/quirovana/build/quirovana-e2e", "../lib/quirovana",
         {"/home/ana/quirovana/build/quirovana-imaging.so",
          "/home/ana/quirovana/lib/quirovana/quirovana-imaging.so"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(imaging::codec_module_candidates(c.program, c.installed), c.expected)
            << c.program;
    }
}

TEST(CodecModule, RunningProgramIsThisTestBinary) {
    EXPECT_EQ(imaging::running_program().filename(), "unit_tests");
}

TEST(CodecModule, MissingModuleIsAnErrorNamingWhereItWasLookedFor) {
    const TempDir dir;
    const auto candidates =
        imaging::codec_module_candidates(dir.path() / "bin" / "quirovana", "../lib/quirovana");
    const std::string error = expect_error(imaging::open_codec_module(candidates, kPool));
    EXPECT_NE(error.find("quirovana-imaging.so was not found"), std::string::npos) << error;
    EXPECT_NE(error.find(candidates[1].string()), std::string::npos) << error;
}

// A library that is installed on every system with this program and has no codec entry.
fs::path library_without_the_entry() {
    Dl_info info{};
    EXPECT_NE(dladdr(reinterpret_cast<void*>(&sqlite3_libversion), &info), 0);
    return info.dli_fname;
}

TEST(CodecModule, BrokenModuleIsAnErrorWithTheLinkersMessage) {
    struct Case {
        const char* what;
        std::string contents;  // empty: a link to a library without the entry
        const char* message;
    };
    const Case cases[] = {
        {"not a shared library", "not an ELF file", "file too short"},
        {"no entry", "", imaging::kCodecModuleEntryName},
    };
    for (const Case& c : cases) {
        const TempDir dir;
        const fs::path module = dir.path() / imaging::kCodecModuleFileName;
        if (c.contents.empty()) {
            fs::create_symlink(library_without_the_entry(), module);
        } else {
            std::ofstream(module) << c.contents;
        }
        const std::string error = expect_error(imaging::open_codec_module({module}, kPool));
        EXPECT_NE(error.find("the image codec " + module.string() + " could not be loaded: "),
                  std::string::npos)
            << c.what << ": " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

// Counts the tasks the module hands to the lent pool.
std::atomic<int> lent_tasks{0};

void counting_spawn(runtime::Task task) {
    ++lent_tasks;
    runtime::spawn(std::move(task));
}

// A picture with alpha: its reduction runs on our own resampler, shared out on the pool.
std::vector<uint8_t> png_with_alpha(int width, int height) {
    const vips::VImage x = vips::VImage::xyz(width, height)[0];
    const vips::VImage y = vips::VImage::xyz(width, height)[1];
    const vips::VImage picture =
        vips::VImage::bandjoin({(x * 255 / width), (y * 255 / height), (x + y) % 256,
                                (x < width / 2).ifthenelse(255, 90)})
            .cast(VIPS_FORMAT_UCHAR);
    void* data = nullptr;
    size_t size = 0;
    picture.write_to_buffer(".png", &data, &size);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    g_free(data);
    return bytes;
}

TEST(CodecModule, BuiltModuleDecodesAsTheLinkedDecoderOnTheLentPool) {
    ASSERT_EQ(vips_init("quirovana-tests"), 0);
    const imaging::CodecServices counted{counting_spawn, 4};
    const imaging::CodecTable* table =
        expect_ok(imaging::open_codec_module({QUIROVANA_CODEC_MODULE}, counted));
    const std::vector<uint8_t> picture = png_with_alpha(1200, 900);

    const imaging::Square through_module = expect_ok(table->decode_fill_crop(picture, 400));
    const imaging::Square linked = expect_ok(imaging::decode_fill_crop(picture, 400));
    EXPECT_EQ(through_module.side, 400);
    EXPECT_EQ(through_module.channels, 4);
    EXPECT_TRUE(through_module.pixels == linked.pixels);
    EXPECT_GT(lent_tasks.load(), 0) << "the module started threads of its own";

    // Its errors are the decoder's own.
    const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
    EXPECT_EQ(expect_error(table->decode_fill_crop(gif, 400)),
              "The image format GIF is not supported");
}

}  // namespace
