// A photo upload through the real window, timed inside the page from its call to the reply:
// process_and_save_photo with a noisy 12-megapixel JPEG of about 5 MB and one of about 12 MB
// (median of 5 runs each), sent as the page sends it, an array of byte values. The split shows
// where the time goes: the trip through the bridge (a call refused right after its arguments
// were read) with the carrying of the bytes alone, and the rest (decode, resize, encode, the file
// and the row). The page's making of the array, before the call, is shown apart.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>

#include "common/base64.h"
#include "window_bench.h"

namespace {

using namespace e2e;

struct Photo {
    std::string label;
    std::string attenuate;  // noise strength; with the quality it sets the file's size
    std::string quality;
    std::filesystem::path path;
};

// Noise over a gradient compresses about as badly as a real photo's detail does.
void make_jpeg(const Photo& photo) {
    if (std::filesystem::exists(photo.path)) return;
    std::filesystem::create_directories(photo.path.parent_path());
    const auto partial = std::filesystem::path(photo.path).concat(".part.jpg");
    Process convert(ProcessOptions{
        .argv = {"/usr/bin/convert", "-seed", "1", "-size", "4000x3000", "gradient:navy-orange",
                 "-attenuate", photo.attenuate, "+noise", "Gaussian", "-quality", photo.quality,
                 partial.string()},
        .env = {},
        .stdout_file = {},
        .stderr_file = {},
    });
    const auto code = convert.wait_for(std::chrono::seconds(120));
    if (code != 0) throw std::runtime_error("convert failed for " + photo.path.string());
    std::filesystem::rename(partial, photo.path);
}

// One upload as the page makes it, its array filled by an indexed loop. `refused` sends a client
// id that the command refuses right after reading its arguments: the trip without the image work.
constexpr const char* kUpload = R"JS(
    const [name, clientId, visitId, refused] = arguments;
    const done = arguments[arguments.length - 1];
    const buffer = window.benchPhotos[name];
    const t0 = performance.now();
    const view = new Uint8Array(buffer);
    const imageBytes = new Array(view.length);
    for (let i = 0; i < view.length; ++i) imageBytes[i] = view[i];
    const t1 = performance.now();
    window.__QUIROVANA_IPC__.invoke("process_and_save_photo", {
        clientId: refused ? "refused/here" : clientId, visitId, imageBytes,
        styleName: "Degradê navalhado", toolsUsed: "Máquina e navalha", productsUsed: null,
    }).then(
        (id) => done({ ok: true, id, array_ms: t1 - t0, call_ms: performance.now() - t1 }),
        (e) => done({ ok: false, failure: String(e), array_ms: t1 - t0,
                      call_ms: performance.now() - t1 }));
)JS";

// The carrying alone: the photo's bytes as the body of a POST on the page's scheme without the
// call key, which the host refuses as soon as the body has arrived.
constexpr const char* kTransport = R"JS(
    const done = arguments[arguments.length - 1];
    const body = new Uint8Array(window.benchPhotos[arguments[0]]);
    const t0 = performance.now();
    fetch("quirovana://localhost/ipc/process_and_save_photo", { method: "POST", body })
      .then((r) => r.text()).then(() => done(performance.now() - t0), () => done(-1));
)JS";

// The same plain array made by Array.from, for comparison (the iterator protocol per element).
constexpr const char* kArrayFrom = R"JS(
    const view = new Uint8Array(window.benchPhotos[arguments[0]]);
    const t0 = performance.now();
    Array.from(view);
    return performance.now() - t0;
)JS";

}  // namespace

int main() {
    try {
        const std::filesystem::path folder = QUIROVANA_BENCH_PHOTOS_DIR;
        const std::vector<Photo> photos = {
            {"5mb", "0.95", "89", folder / "noisy-12mp-5mb.jpg"},
            {"12mb", "1.0", "92", folder / "noisy-12mp-12mb.jpg"},
        };
        for (const Photo& photo : photos) make_jpeg(photo);

        BenchWindow window;
        WebDriver& web = window.web;
        const SeededVisit seeded = seed_visit(web, "Brisel Quental", 100, "Corte");
        const Json& client = seeded.client;
        const Json& visit = seeded.visit;
        const std::string visit_id =
            visit.is_string() ? visit.get<std::string>() : visit["id"].get<std::string>();

        web.execute("window.benchPhotos = {}; return null;");
        for (const Photo& photo : photos) {
            std::ifstream in(photo.path, std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), {}};
            web.execute(
                "const text = atob(arguments[1]); const bytes = new Uint8Array(text.length);"
                "for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);"
                "window.benchPhotos[arguments[0]] = bytes.buffer; return null;",
                Json::array({photo.label, base64::encode(bytes)}));
        }

        auto upload = [&](const std::string& name, bool refused) {
            const Json r =
                web.execute_async(kUpload, Json::array({name, client["id"], visit_id, refused}),
                                  std::chrono::seconds(120));
            if (r["ok"] != !refused) throw std::runtime_error("upload: " + r.dump());
            return r;
        };

        for (const Photo& photo : photos) {
            constexpr int kRuns = 5;
            std::vector<double> calls, arrays, trips, transports, loops;
            upload(photo.label, false);  // warm-up: the first call also loads the codec
            for (int i = 0; i < kRuns; ++i) {
                const Json full = upload(photo.label, false);
                calls.push_back(full["call_ms"].get<double>());
                arrays.push_back(full["array_ms"].get<double>());
                trips.push_back(upload(photo.label, true)["call_ms"].get<double>());
                transports.push_back(web.execute_async(kTransport, Json::array({photo.label}),
                                                       std::chrono::seconds(120))
                                         .get<double>());
                loops.push_back(web.execute(kArrayFrom, Json::array({photo.label})).get<double>());
            }
            const double call = median(calls);
            const double trip = median(trips);
            std::cout << "photo upload, " << std::filesystem::file_size(photo.path) / 1e6
                      << " MB JPEG 4000x3000, median of " << kRuns << ": " << call / 1000.0
                      << " s from the page's call to its reply\n"
                      << "  bridge, from invoke to a refusal after the arguments were read: "
                      << trip << " ms\n"
                      << "    of which carrying the bytes as a request body: " << median(transports)
                      << " ms; the rest is the byte check and copies\n"
                      << "  decode, resize, encode, file and row: " << call - trip << " ms\n"
                      << "  before the call, the page's array by an indexed loop: "
                      << median(arrays) << " ms (Array.from: " << median(loops) << " ms)\n";
            std::cout << "  runs (ms), fastest " << *std::min_element(calls.begin(), calls.end())
                      << ":";
            for (double t : calls) std::cout << " " << t;
            std::cout << "\n";
        }
        web.delete_session();
    } catch (const std::exception& e) {
        std::cerr << "photo_upload_bench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
