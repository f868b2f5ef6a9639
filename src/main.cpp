// Program entry: declares the shell's facilities, the start-up step and the command table,
// builds the application context on a thread of its own and runs the shell's event loop.
#include <malloc.h>
#include <pthread.h>

#include <cstring>
#include <exception>
#include <iostream>
#include <optional>

#include "app/exit_code.h"
#include "config/app_context.h"
#include "host/dispatch.h"
#include "host/setup.h"
#include "shell/shell.h"
#include "shell_core/web_process_environment.h"
#ifdef QUIROVANA_AUTOMATION
#include "shell/automation/test_hooks.h"
#endif

namespace {

constexpr int kFailureExitCode = app::kStartupFailureExitCode;
constexpr size_t kContextStackSize = 8 * 1024 * 1024;

struct ContextJob {
    std::optional<config::AppContext> context;
};

void* build_context(void* data) {
    pthread_setname_np(pthread_self(), "ctx-builder");
    auto* job = static_cast<ContextJob*>(data);
    try {
        job->context = config::run_context_builder(assets::frontend_assets());
    } catch (const std::exception&) {
        job->context.reset();
    }
    return nullptr;
}

// The context is built on a thread with a large stack of its own, never on the main thread.
std::optional<config::AppContext> build_context_on_thread() {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int error = pthread_attr_setstacksize(&attributes, kContextStackSize);
    pthread_t thread;
    ContextJob job;
    if (error == 0) error = pthread_create(&thread, &attributes, build_context, &job);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        std::cerr << "unable to create thread with 8MiB stack: " << std::strerror(error)
                  << std::endl;
        std::exit(kFailureExitCode);
    }
    pthread_join(thread, nullptr);
    return std::move(job.context);
}

}  // namespace

int main() {
    // Blocks of 1 MiB or more (a photo's bytes and their Base64 text, decoded pixels, a backup's
    // files) each get a mapping of their own, returned to the system when freed. glibc's default
    // threshold rises to the size of the largest block freed so far, after which such blocks come
    // from the heaps and stay there, scattered.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // The page's own processes get theirs from the environment, so it is set before any thread
    // starts.
    shell::set_web_process_environment();

    shell::ShellBuilder builder;
    builder.facility(shell::Facility::link_opening)
        .facility(shell::Facility::file_dialogs)
        .facility(shell::Facility::file_system)
        .setup(host::setup_app)
        .commands(host::dispatch_command);
#ifdef QUIROVANA_AUTOMATION
    builder.allow_automation(shell::automation::test_hooks());
#endif

    std::optional<config::AppContext> context = build_context_on_thread();
    if (!context) {
        // The fixed line of a start-up that could not build its context.
        std::cerr << "error while running the generated context builder: it failed during creation"
                  << std::endl;
        return kFailureExitCode;
    }
    auto shell = builder.build(std::move(*context));
    if (!shell) {
        std::cerr << "Falha ao iniciar a aplicação: " << shell.error() << std::endl;
        return kFailureExitCode;
    }
    const int exit_code = (*shell)->run();
    // The window has gone; a backup task still running finishes what the user asked for before
    // the shell, and the state the task uses, go away.
    host::wait_for_tasks();
    return exit_code;
}
