// Visit photos: the command body on three generated pictures next to ImageMagick's convert doing
// the same steps, strips of extreme proportions, lossless WebP effort settings, and parsing a
// 12 MB byte array argument.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vips/vips8>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "commands/photos.h"
#include "db/db.h"
#include "host/args.h"
#include "host/call.h"
#include "imaging/photo_codec.h"
#include "runtime/runtime.h"
#include "shell_core/scheme_call.h"
#include "tests/support/png_chunks.h"

using namespace commands;  // the commands under test

namespace {

namespace fs = std::filesystem;
using vips::VImage;

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Photographic-like content: smooth shapes, fine grain and sharp detail, not flat colour.
VImage photo_like(int width, int height, int bands) {
    const VImage xy = VImage::xyz(width, height);
    std::vector<VImage> planes;
    for (int b = 0; b < bands; ++b) {
        const VImage waves =
            ((xy[0] * (0.004 + 0.001 * b)).sin() + (xy[1] * (0.003 + 0.002 * b)).cos()) * 50 + 128;
        const VImage grain =
            VImage::gaussnoise(width, height,
                               VImage::option()->set("sigma", 25.0)->set("mean", 0.0))
                .gaussblur(0.8);
        planes.push_back(waves + grain);
    }
    return VImage::bandjoin(planes).cast(VIPS_FORMAT_UCHAR);
}

std::vector<uint8_t> encode(const VImage& image, const char* suffix,
                            vips::VOption* options = nullptr) {
    void* data = nullptr;
    size_t size = 0;
    image.write_to_buffer(suffix, &data, &size, options);
    std::vector<uint8_t> out(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    g_free(data);
    return out;
}

// A 24-bit bottom-up BMP of an RGB picture.
std::vector<uint8_t> bmp_of(const VImage& rgb) {
    const int width = rgb.width(), height = rgb.height();
    size_t size = 0;
    void* memory = rgb.write_to_memory(&size);
    const uint8_t* px = static_cast<const uint8_t*>(memory);
    const int row = (width * 3 + 3) / 4 * 4;
    std::vector<uint8_t> out(54 + static_cast<size_t>(row) * height, 0);
    const auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
    out[0] = 'B', out[1] = 'M';
    put32(2, static_cast<uint32_t>(out.size()));
    put32(10, 54), put32(14, 40), put32(18, width), put32(22, height);
    out[26] = 1, out[28] = 24;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* s = px + (static_cast<size_t>(height - 1 - y) * width + x) * 3;
            uint8_t* d = &out[54 + static_cast<size_t>(y) * row + x * 3];
            d[0] = s[2], d[1] = s[1], d[2] = s[0];
        }
    }
    g_free(memory);
    return out;
}

struct Fixture {
    const char* name;
    fs::path path;
    std::vector<uint8_t> bytes;
};

// Everything the benchmarks share: the pictures on disk and a data folder with one visit.
struct World {
    fs::path dir;
    app::AppState state;
    std::vector<Fixture> fixtures;
    const char* client = "11111111-1111-4111-8111-111111111111";
    const char* visit = "22222222-2222-4222-8222-222222222222";

    World() {
        if (vips_init("bench") != 0) std::abort();
        char pattern[] = "/tmp/quirovana-bench-XXXXXX";
        dir = mkdtemp(pattern);
        state.db_path = dir / "quirovana.db";
        state.media_dir = dir / "medias";
        fflush(stdout);
        const int saved = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        if (!db::init_db(state.db_path).ok()) std::abort();
        fflush(stdout);
        dup2(saved, 1);
        close(null), close(saved);
        auto conn = db::open_connection(state.db_path);
        (void)conn->run(
            "INSERT INTO users (id, name, pin_hash, role) VALUES ('u', 'A', 'x', 'admin')");
        (void)conn->run("INSERT INTO clients (id, name, phone) VALUES (?, 'C', '1')",
                        std::string(client));
        (void)conn->run(
            "INSERT INTO visits (id, client_id, user_id, visit_date, services, total_amount, "
            "payment_method) VALUES (?, ?, 'u', '2025-01-01', '[]', 1, 'cash')",
            std::string(visit), std::string(client));

        const VImage rgba = photo_like(4000, 3000, 3)
                                .bandjoin(((VImage::xyz(4000, 3000)[0] * 0.0016).sin() * 127 + 128)
                                              .cast(VIPS_FORMAT_UCHAR));
        fixtures = {
            {"jpeg_4032x3024", dir / "photo.jpg",
             encode(photo_like(4032, 3024, 3), ".jpg", VImage::option()->set("Q", 90))},
            {"png_rgba_4000x3000", dir / "alpha.png", encode(rgba, ".png")},
            {"bmp_1200x900", dir / "picture.bmp", bmp_of(photo_like(1200, 900, 3))},
        };
        for (const Fixture& f : fixtures) write_file(f.path, f.bytes);
    }
    ~World() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

World& world() {
    static World w;
    return w;
}

// Runs `work` with standard output sent to /dev/null (the command writes one line per call).
template <class Work>
void quietly(Work&& work) {
    fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    work();
    fflush(stdout);
    dup2(saved, 1);
    close(null), close(saved);
}

// The command as the program runs it: a task on a worker thread of the runtime, its own parallel
// work on the other workers.
Result<std::string> save_on_worker(const World& w, const Fixture& f) {
    std::promise<Result<std::string>> outcome;
    runtime::spawn([&] {
        outcome.set_value(process_and_save_photo(w.state, w.client, w.visit, f.bytes,
                                                 std::nullopt, std::nullopt, std::nullopt));
    });
    return outcome.get_future().get();
}

void BM_Command(benchmark::State& st) {
    World& w = world();
    const Fixture& f = w.fixtures[st.range(0)];
    st.SetLabel(f.name);
    size_t bytes = 0;
    quietly([&] {
        for (auto _ : st) {
            auto id = save_on_worker(w, f);
            if (!id) {
                st.SkipWithError(id.error().c_str());
                break;
            }
            const fs::path file =
                w.state.media_dir / (std::string(w.client) + "_" + w.visit + "_" + *id + ".webp");
            bytes = fs::file_size(file);
            fs::remove(file);
        }
    });
    st.counters["out_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Command)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

fs::path convert_binary() {
    return fs::exists("/usr/bin/convert") ? fs::path("/usr/bin/convert") : fs::path("convert");
}

// Times ImageMagick doing the command's steps on one fixture; `background` goes before -extent.
void run_convert(benchmark::State& st, const Fixture& f, const std::string& background,
                 const fs::path& out) {
    st.SetLabel(f.name);
    const std::string command = convert_binary().string() + " " + f.path.string() +
                                " -auto-orient -filter Lanczos -resize 800x800^ " + background +
                                "-gravity center -extent 800x800 -strip -define "
                                "webp:lossless=true " +
                                out.string();
    for (auto _ : st) {
        if (std::system(command.c_str()) != 0) {
            st.SkipWithError("convert failed");
            break;
        }
    }
    st.counters["out_bytes"] = fs::exists(out) ? static_cast<double>(fs::file_size(out)) : 0.0;
}

void BM_ImageMagickConvert(benchmark::State& st) {
    World& w = world();
    run_convert(st, w.fixtures[st.range(0)], "", w.dir / "convert.webp");
}
BENCHMARK(BM_ImageMagickConvert)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// The convert line above flattens transparency onto white (-extent fills with an opaque
// background); with "-background none" it keeps alpha, which is the fair size comparison.
void BM_ImageMagickConvertKeepingAlpha(benchmark::State& st) {
    World& w = world();
    run_convert(st, w.fixtures[1], "-background none ", w.dir / "convert-alpha.webp");
}
BENCHMARK(BM_ImageMagickConvertKeepingAlpha)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// The steps of the command one by one, on the 12 MP JPEG.
void BM_DecodeFillCrop(benchmark::State& st) {
    const Fixture& f = world().fixtures[st.range(0)];
    st.SetLabel(f.name);
    for (auto _ : st) benchmark::DoNotOptimize(imaging::decode_fill_crop(f.bytes, kPhotoSide));
}
BENCHMARK(BM_DecodeFillCrop)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Strips of one pixel by millions, the kept square far down: read whole, row by row. Files that
// make libpng warn about an ancillary chunk, or about data after the compressed stream, read the
// same way as clean ones.
struct Strip {
    const char* name;
    std::vector<uint8_t> png;
};

const std::vector<Strip>& strips() {
    static const std::vector<Strip> list = [] {
        world();  // starts vips
        const auto strip = [](int height) {
            return encode((VImage::xyz(1, height)[1] >= height / 2)
                              .ifthenelse(220, 30)
                              .cast(VIPS_FORMAT_UCHAR),
                          ".png");
        };
        const std::vector<uint8_t> tall = strip(4000000);
        const std::vector<uint8_t> tallest = strip(9999999);
        using namespace png_chunks;
        const Chunk bad_text = with_wrong_crc(text_chunk("Comment", "corte"));
        return std::vector<Strip>{
            {"1x4000000 clean", tall},
            {"1x4000000 text chunk with a bad CRC", with_chunk_before_image(tall, bad_text)},
            {"1x4000000 zero gamma", with_chunk_before_image(tall, gamma_chunk(0))},
            {"1x4000000 data after the stream", with_data_after_stream(tall, {1, 2, 3, 4})},
            {"1x9999999 clean", tallest},
            {"1x9999999 data after the stream", with_data_after_stream(tallest, {1, 2, 3, 4})},
        };
    }();
    return list;
}

void BM_DecodeFillCropStrip(benchmark::State& st) {
    const Strip& strip = strips()[st.range(0)];
    st.SetLabel(strip.name);
    for (auto _ : st) {
        auto square = imaging::decode_fill_crop(strip.png, kPhotoSide);
        if (!square) {
            st.SkipWithError(square.error().c_str());
            break;
        }
    }
    st.counters["file_kib"] = static_cast<double>(strip.png.size()) / 1024.0;
}
BENCHMARK(BM_DecodeFillCropStrip)
    ->DenseRange(0, 5)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// Lossless effort: method x quality, time and size, on the squares of the JPEG and the PNG.
void BM_WebpEffort(benchmark::State& st) {
    const Fixture& f = world().fixtures[st.range(0)];
    const imaging::WebpEffort effort{static_cast<int>(st.range(1)),
                                     static_cast<float>(st.range(2))};
    st.SetLabel(f.name);
    const imaging::Square square = *imaging::decode_fill_crop(f.bytes, kPhotoSide);
    size_t size = 0;
    for (auto _ : st) {
        size = 0;
        (void)imaging::encode_lossless_webp(
            square,
            [&](const uint8_t*, size_t n) {
                size += n;
                return true;
            },
            effort);
    }
    st.counters["out_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_WebpEffort)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 4, 6}, {0, 25, 100}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A 12 MB picture as the page sends it: {"imageBytes":[...]} of about 40 MB.
std::string big_args_text() {
    std::mt19937 random(7);
    std::string text = "{\"clientId\":\"c\",\"visitId\":\"v\",\"imageBytes\":[";
    text.reserve(12 * 1024 * 1024 * 4);
    for (size_t i = 0; i < 12u * 1024 * 1024; ++i) {
        if (i) text += ',';
        text += std::to_string(random() & 0xFF);
    }
    text += "]}";
    return text;
}

// Peak resident memory that `work` adds, measured in a child process so that each run starts
// from the same place. Freed heap memory is handed back first, or reusing it would not show.
template <class Work>
double peak_mib(Work&& work) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        const auto status_kib = [](const char* field) {
            std::ifstream in("/proc/self/status");
            std::string line;
            while (std::getline(in, line)) {
                if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
            }
            return 0L;
        };
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = status_kib("VmRSS:");
        work();
        const double mib = static_cast<double>(status_kib("VmHWM:") - before) / 1024.0;
        (void)!write(pipe_fds[1], &mib, sizeof mib);
        _exit(0);
    }
    double mib = -1;
    (void)!read(pipe_fds[0], &mib, sizeof mib);
    waitpid(child, nullptr, 0);
    close(pipe_fds[0]), close(pipe_fds[1]);
    return mib;
}

const std::string& args_text() {
    static const std::string text = big_args_text();
    return text;
}

// The same 12 MB as the bridge sends them: the body of a request on the page's scheme, the JSON
// text with the key left null and then the bytes; read as the IPC bridge, the call router and the
// command table do.
void BM_ParseBytesArgument(benchmark::State& st) {
    std::mt19937 random(7);
    const std::string text = R"({"clientId":"c","visitId":"v","imageBytes":null})";
    std::vector<uint8_t> body(text.begin(), text.end());
    const size_t picture_size = 12u * 1024 * 1024;
    for (size_t i = 0; i < picture_size; ++i) body.push_back(static_cast<uint8_t>(random() & 0xFF));
    const auto run = [&] {
        shell::SchemeRequest request{"/ipc/process_and_save_photo", "key", std::nullopt,
                                     "imageBytes=" + std::to_string(picture_size), body};
        shell::IncomingCall call = shell::call_from_request(request, true);
        auto args = host::parse_call_args(call.args_json);
        (*args)["imageBytes"] = nlohmann::json::binary(std::move(call.byte_args[0].second));
        auto bytes = host::read_arg<host::BytesKind>(host::CallArgs(std::move(*args)),
                                                     "process_and_save_photo", "imageBytes");
        benchmark::DoNotOptimize(bytes);
    };
    for (auto _ : st) run();
    st.counters["peak_mib"] = peak_mib(run);
}
BENCHMARK(BM_ParseBytesArgument)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The same bytes as one JSON array of about 40 MB through nlohmann's parser, for comparison: what
// the bridge would send without the byte path.
void BM_ParseBytesArgumentPlainDom(benchmark::State& st) {
    const std::string& text = args_text();
    const auto run = [&] {
        auto args = nlohmann::json::parse(text);
        auto bytes = host::read_value(args["imageBytes"], host::BytesKind{});
        benchmark::DoNotOptimize(bytes);
    };
    for (auto _ : st) run();
    st.counters["peak_mib"] = peak_mib(run);
}
BENCHMARK(BM_ParseBytesArgumentPlainDom)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
