// A photo upload through the real window, timed inside the page from its call to the reply:
// process_and_save_photo with a noisy 12-megapixel JPEG of about 5 MB and one of about 12 MB
// (median of 5 runs each), sent as the page sends it, an array of byte values. The split shows
// where the time goes: the trip through the bridge (a call refused right after its arguments
// were read) with the carrying of the bytes alone, and the rest (decode, resize, encode, the file
// and the row). The page's making of the array, before the call, is shown apart. Then the window
// during an upload: other calls made meanwhile (get_users, one after another) and the page's
// frames (the longest gap between two of them), against the same with no upload under way.
//
// photo_upload_bench [program]: another build of the program, to compare two builds.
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

// While `upload` runs (or for `idleMs` when it is false): get_users called one after another, each
// round trip timed, and the page's frames, the longest gap between two of them.
constexpr const char* kDuringUpload = R"JS(
    const [name, clientId, visitId, upload, idleMs] = arguments;
    const done = arguments[arguments.length - 1];
    const ipc = window.__QUIROVANA_IPC__;
    let running = true;
    const trips = [];
    let longestFrame = 0;
    let lastFrame = performance.now();
    const frame = (now) => {
        longestFrame = Math.max(longestFrame, now - lastFrame);
        lastFrame = now;
        if (running) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    const calls = (async () => {
        while (running) {
            const t0 = performance.now();
            await ipc.invoke("get_users");
            trips.push(performance.now() - t0);
        }
    })();
    let finished;
    if (upload) {
        const view = new Uint8Array(window.benchPhotos[name]);
        const imageBytes = new Array(view.length);
        for (let i = 0; i < view.length; ++i) imageBytes[i] = view[i];
        finished = ipc.invoke("process_and_save_photo", { clientId, visitId, imageBytes,
            styleName: null, toolsUsed: null, productsUsed: null });
    } else {
        finished = new Promise((resolve) => setTimeout(resolve, idleMs));
    }
    const t0 = performance.now();
    finished.then(async () => {
        const ms = performance.now() - t0;
        running = false;
        await calls;
        done({ ms, calls: trips.length, longestTrip: Math.max(0, ...trips), longestFrame });
    }, (e) => done({ error: String(e) }));
)JS";

// The same plain array made by Array.from, for comparison (the iterator protocol per element).
constexpr const char* kArrayFrom = R"JS(
    const view = new Uint8Array(window.benchPhotos[arguments[0]]);
    const t0 = performance.now();
    Array.from(view);
    return performance.now() - t0;
)JS";

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::filesystem::path folder = QUIROVANA_BENCH_PHOTOS_DIR;
        const std::vector<Photo> photos = {
            {"5mb", "0.95", "89", folder / "noisy-12mp-5mb.jpg"},
            {"12mb", "1.0", "92", folder / "noisy-12mp-12mb.jpg"},
        };
        for (const Photo& photo : photos) make_jpeg(photo);

        BenchWindow window(argc > 1 ? std::filesystem::path(argv[1]) : test_binary());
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

        // The window while the 12 MB photo is stored, and at rest for as long.
        {
            constexpr int kRuns = 5;
            std::vector<double> calls, trips, frames, idle_calls, idle_trips, idle_frames;
            for (int i = 0; i < kRuns; ++i) {
                const Json during = web.execute_async(
                    kDuringUpload, Json::array({"12mb", client["id"], visit_id, true, 0}),
                    std::chrono::seconds(120));
                if (during.contains("error")) throw std::runtime_error(during.dump());
                const Json rest = web.execute_async(
                    kDuringUpload, Json::array({"12mb", client["id"], visit_id, false, during["ms"]}),
                    std::chrono::seconds(120));
                calls.push_back(during["calls"].get<double>() / during["ms"].get<double>() * 1000);
                trips.push_back(during["longestTrip"].get<double>());
                frames.push_back(during["longestFrame"].get<double>());
                idle_calls.push_back(rest["calls"].get<double>() / rest["ms"].get<double>() * 1000);
                idle_trips.push_back(rest["longestTrip"].get<double>());
                idle_frames.push_back(rest["longestFrame"].get<double>());
            }
            std::cout << "the window during an upload of the 12 MB JPEG, median of " << kRuns
                      << " (at rest for as long, beside it):\n"
                      << "  get_users calls answered per second: " << median(calls) << " ("
                      << median(idle_calls) << ")\n"
                      << "  longest round trip of one of them: " << median(trips) << " ms ("
                      << median(idle_trips) << " ms)\n"
                      << "  longest gap between two of the page's frames: " << median(frames)
                      << " ms (" << median(idle_frames) << " ms)\n";
        }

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
