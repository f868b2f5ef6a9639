// The backup run's connectivity probe: one HTTP(S) GET whose transfer advances in short
// non-blocking steps on the runtime's timer, so no worker thread waits on the network.
#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "commands/backup/backup_probe.h"
#include "runtime/runtime.h"

namespace commands {

namespace backup_probe {
namespace {

// One probe in flight: the transfer advances in non-blocking steps.
class Probe {
  public:
    Probe(std::function<void(bool)> done) : done_(std::move(done)) {}
    ~Probe() {
        if (multi_ != nullptr && easy_ != nullptr) curl_multi_remove_handle(multi_, easy_);
        if (easy_ != nullptr) curl_easy_cleanup(easy_);
        if (multi_ != nullptr) curl_multi_cleanup(multi_);
    }

    bool start(const std::string& url, std::chrono::milliseconds timeout) {
        static std::once_flag global_init;
        std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        easy_ = curl_easy_init();
        multi_ = curl_multi_init();
        if (easy_ == nullptr || multi_ == nullptr) return false;
        // The body is not wanted: refusing its first bytes ends the transfer once the head is in.
        auto drop_body = +[](char*, size_t, size_t, void*) -> size_t { return 0; };
        curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "https,http");
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, drop_body);
        return curl_multi_add_handle(multi_, easy_) == CURLM_OK;
    }

    // Advances the transfer without blocking; true once it has ended.
    bool step() {
        int running = 0;
        if (curl_multi_perform(multi_, &running) != CURLM_OK) return true;
        return running == 0;
    }

    // How long to leave the transfer alone before the next step.
    std::chrono::milliseconds pause() const {
        long wait = -1;
        curl_multi_timeout(multi_, &wait);
        return std::chrono::milliseconds(std::clamp<long>(wait < 0 ? 10 : wait, 1, 10));
    }

    void finish() {
        long status = 0;
        if (easy_ != nullptr) curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        auto done = std::move(done_);
        done(status > 0);
    }

  private:
    std::function<void(bool)> done_;
    CURL* easy_ = nullptr;
    CURLM* multi_ = nullptr;
};

void advance(const std::shared_ptr<Probe>& probe) {
    if (probe->step()) return probe->finish();
    runtime::spawn_after(probe->pause(), [probe] { advance(probe); });
}

}  // namespace

void probe_connectivity(const std::string& url, std::chrono::milliseconds timeout,
                        std::function<void(bool)> done) {
    auto probe = std::make_shared<Probe>(std::move(done));
    if (!probe->start(url, timeout)) return probe->finish();
    advance(probe);
}

}  // namespace backup_probe

}  // namespace commands
