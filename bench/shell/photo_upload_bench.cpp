// A photo upload through the real window, timed inside the page from its call to the reply:
// process_and_save_photo with a noisy 12-megapixel JPEG of about 5 MB (median of 5 runs) and one
// of about 12 MB (once), sent as the page sends it, a JSON array of byte values. The split shows
// where the time goes: the page's array, the trip through the bridge (a call refused right after
// its arguments were read) with its transport, and the rest (decode, resize, encode, the file and
// the row).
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
        (id) => done({ ok: true, id, array_ms: t1 - t0, total_ms: performance.now() - t0 }),
        (e) => done({ ok: false, failure: String(e), array_ms: t1 - t0,
                      total_ms: performance.now() - t0 }));
)JS";

// The page's JSON text of the arguments alone, as the bridge makes it before posting.
constexpr const char* kStringify = R"JS(
    const bytes = Array.from(new Uint8Array(window.benchPhotos[arguments[0]]));
    const t0 = performance.now();
    const text = JSON.stringify({ clientId: "x", visitId: "y", imageBytes: bytes });
    return { stringify_ms: performance.now() - t0, json_mb: text.length / 1e6 };
)JS";

// The transport alone: a message posted without the call key, which the host refuses as soon as
// it has arrived, before reading any argument. It carries the bytes as the bridge sends them
// (Base64 beside the JSON text), or for comparison as one JSON text of the whole array.
constexpr const char* kTransport = R"JS(
    const [name, asJson] = arguments;
    const done = arguments[arguments.length - 1];
    const bytes = new Uint8Array(window.benchPhotos[name]);
    let message;
    if (asJson) {
        const args = JSON.stringify({ clientId: "x", visitId: "y", imageBytes: Array.from(bytes) });
        message = { cmd: "process_and_save_photo", args };
    } else {
        const parts = [];
        for (let i = 0; i < bytes.length; i += 3 * 8192) {
            parts.push(btoa(String.fromCharCode.apply(null, bytes.subarray(i, i + 3 * 8192))));
        }
        message = { cmd: "process_and_save_photo", args: '{"clientId":"x","visitId":"y","imageBytes":null}',
                    bytes: { imageBytes: parts.join("") } };
    }
    const t0 = performance.now();
    window.webkit.messageHandlers.quirovana.postMessage(message)
      .then(() => done({ ok: true }), () => done({ trip_ms: performance.now() - t0 }));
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
            const int runs = photo.label == "5mb" ? 5 : 1;
            std::vector<double> totals, arrays, trips;
            upload(photo.label, false);  // warm-up: the first call also loads the codec
            for (int i = 0; i < runs; ++i) {
                const Json full = upload(photo.label, false);
                totals.push_back(full["total_ms"].get<double>());
                arrays.push_back(full["array_ms"].get<double>());
                const Json refused = upload(photo.label, true);
                trips.push_back(refused["total_ms"].get<double>() -
                                refused["array_ms"].get<double>());
            }
            const Json text = web.execute(kStringify, Json::array({photo.label}));
            std::vector<double> transports, json_transports, loops;
            for (int i = 0; i < runs; ++i) {
                for (bool as_json : {false, true}) {
                    (as_json ? json_transports : transports)
                        .push_back(web.execute_async(kTransport,
                                                     Json::array({photo.label, as_json}),
                                                     std::chrono::seconds(120))
                                       .at("trip_ms")
                                       .get<double>());
                }
                loops.push_back(web.execute(kArrayFrom, Json::array({photo.label})).get<double>());
            }
            const double total = median(totals);
            const double array = median(arrays);
            const double trip = median(trips);
            const double transport = median(transports);
            std::cout << "photo upload, " << std::filesystem::file_size(photo.path) / 1e6
                      << " MB JPEG 4000x3000, " << (runs > 1 ? "median of 5" : "one run") << ": "
                      << total / 1000.0 << " s from the page's call to its reply\n"
                      << "  page, the array by an indexed loop: " << array
                      << " ms (Array.from: " << median(loops) << " ms)\n"
                      << "  bridge, from invoke to a refusal after the arguments were read: "
                      << trip << " ms\n"
                      << "    of which the transport of the Base64 text and back: " << transport
                      << " ms; the rest is the byte check, Base64 and the host's decoding\n"
                      << "    the same bytes as one JSON text of the array: "
                      << text["stringify_ms"].get<double>() << " ms to write ("
                      << text["json_mb"].get<double>() << " MB) and " << median(json_transports)
                      << " ms to carry\n"
                      << "  decode, resize, encode, file and row: " << total - array - trip
                      << " ms\n";
            std::cout << "  runs (ms), fastest " << *std::min_element(totals.begin(), totals.end())
                      << ":";
            for (double t : totals) std::cout << " " << t;
            std::cout << "\n";
        }
        web.delete_session();
    } catch (const std::exception& e) {
        std::cerr << "photo_upload_bench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
