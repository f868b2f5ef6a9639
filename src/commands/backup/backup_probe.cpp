// The backup run's connectivity probe: one HTTP(S) GET whose transfer advances in short
// non-blocking steps on the runtime's timer, so no worker thread waits on the network.
#include "commands/backup/backup_probe.h"

#include <algorithm>
#include <memory>

#include "commands/backup/curl_library.h"
#include "runtime/runtime.h"

namespace commands {

namespace backup_probe {
namespace {

// One probe in flight: the transfer advances in non-blocking steps.
class Probe {
  public:
    Probe(const CurlLibrary& curl, std::function<void(bool)> done)
        : curl_(curl), done_(std::move(done)), multi_(nullptr, {&curl}), easy_(nullptr, {&curl}) {}
    ~Probe() {
        if (added_) curl_.multi_remove_handle(multi_.get(), easy_.get());
    }

    bool start(const std::string& url, std::chrono::milliseconds timeout) {
        easy_.reset(curl_.easy_init());
        multi_.reset(curl_.multi_init());
        if (easy_ == nullptr || multi_ == nullptr) return false;
        // The body is not wanted: refusing its first bytes ends the transfer once the head is in.
        auto drop_body = +[](char*, size_t, size_t, void*) -> size_t { return 0; };
        CURL* easy = easy_.get();
        curl_.easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_.easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl_.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_.easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
        curl_.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https,http");
        curl_.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_.easy_setopt(easy, CURLOPT_WRITEFUNCTION, drop_body);
        added_ = curl_.multi_add_handle(multi_.get(), easy) == CURLM_OK;
        return added_;
    }

    // Advances the transfer without blocking; true once it has ended.
    bool step() {
        int running = 0;
        if (curl_.multi_perform(multi_.get(), &running) != CURLM_OK) return true;
        return running == 0;
    }

    // How long to leave the transfer alone before the next step.
    std::chrono::milliseconds pause() const {
        long wait = -1;
        curl_.multi_timeout(multi_.get(), &wait);
        return std::chrono::milliseconds(std::clamp<long>(wait < 0 ? 10 : wait, 1, 10));
    }

    void finish() {
        long status = 0;
        if (easy_ != nullptr) curl_.easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
        auto done = std::move(done_);
        done(status > 0);
    }

  private:
    const CurlLibrary& curl_;
    std::function<void(bool)> done_;
    // Declared in this order so that the easy handle is cleaned up before its multi handle.
    MultiHandle multi_;
    EasyHandle easy_;
    bool added_ = false;
};

void advance(const std::shared_ptr<Probe>& probe) {
    if (probe->step()) return probe->finish();
    runtime::spawn_after(probe->pause(), [probe] { advance(probe); });
}

}  // namespace

void probe_connectivity(const std::string& url, std::chrono::milliseconds timeout,
                        std::function<void(bool)> done) {
    // Without libcurl nothing can be reached: the same answer as a failed probe.
    const Result<CurlLibrary>& curl = curl_library();
    if (!curl) return done(false);
    auto probe = std::make_shared<Probe>(*curl, std::move(done));
    if (!probe->start(url, timeout)) return probe->finish();
    advance(probe);
}

}  // namespace backup_probe

}  // namespace commands
