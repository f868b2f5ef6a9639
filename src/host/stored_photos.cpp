#include "host/stored_photos.h"

#include "host/dispatch.h"
#include <chrono>
#include <cstdio>

namespace host {

void load_stored_photo(std::string stored_name, commands::PhotoSize size,
                       const app::StateRegistry& states, PhotoDone done) {
    const auto queued = std::chrono::steady_clock::now();
    { static FILE* f = std::fopen("/tmp/i32-diag-host.log", "a"); std::fprintf(f, "DIAG arrive %s at %.1f\n", stored_name.c_str(), std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count()); std::fflush(f); }
    spawn_counted([queued, stored_name = std::move(stored_name), size, &states, done = std::move(done)] {
        const auto start = std::chrono::steady_clock::now();
        const app::AppState* state = states.get<app::AppState>();
        if (state == nullptr) return done(Error{"the program's state is not ready"});
        auto r = commands::read_stored_photo(*state, stored_name, size);
        const auto end = std::chrono::steady_clock::now();
        using ms = std::chrono::duration<double, std::milli>;
        static FILE* f = std::fopen("/tmp/i32-diag-host.log", "a"); std::fprintf(f, "DIAG photo %s wait %.1f work %.1f at %.1f\n", stored_name.c_str(), ms(start - queued).count(), ms(end - start).count(), ms(std::chrono::system_clock::now().time_since_epoch()).count()); std::fflush(f);
        done(std::move(r));
    });
}

}  // namespace host
