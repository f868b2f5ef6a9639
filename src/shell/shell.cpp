// The GTK side of the shell: event loop, the window `main` with its web view, the start-up step
// on the loop's first event, and the facilities the page may call.
#include "shell/shell.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "app/exit_code.h"
#include "host/command_table.h"
#include "shell/dark_theme.h"
#include "shell/file_dialogs.h"
#include "shell/gobject.h"
#include "shell/ipc_bridge.h"
#include "shell/main_window.h"
#include "shell/photo_requests.h"
#include "shell/program_focus.h"
#include "shell/web_view.h"
#include "shell_core/bridge_script.h"
#include "shell_core/call_router.h"
#include "shell_core/event_listeners.h"
#include "shell_core/reload_budget.h"

namespace shell {
namespace {

[[noreturn]] void fail_start(const std::string& message) {
    std::fflush(stdout);
    std::cerr << message << std::endl;
    std::_Exit(app::kStartupFailureExitCode);
}

// A web process that ends this often in a row gets the user's attention instead of a reload.
constexpr size_t kReloadsInARow = 3;
constexpr auto kReloadWindow = std::chrono::minutes(1);

const char* termination_text(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return "crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return "exceeded its memory limit";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            return "was terminated on request";
    }
    return "ended for an unknown reason";
}

Result<uint32_t> read_u32(const nlohmann::json& args, const char* key, std::string_view command) {
    const auto it = args.is_object() ? args.find(key) : args.end();
    if (it == args.end() || !it->is_number_unsigned() || it->get<uint64_t>() > UINT32_MAX) {
        return Error{"invalid args `" + std::string(key) + "` for command `" +
                     std::string(command) + "`: expected an unsigned 32-bit integer"};
    }
    return static_cast<uint32_t>(it->get<uint64_t>());
}

class GtkShell final : public Shell, public app::AppHandle {
  public:
    GtkShell(config::AppContext context, std::vector<Facility> facilities, SetupHook setup,
             host::CommandHandler commands, bool automation, AutomationHooks hooks)
        : context_(std::move(context)),
          facilities_(std::move(facilities)),
          setup_(std::move(setup)),
          key_(new_call_key()),
          automation_(automation),
          hooks_(std::move(hooks)),
          router_(key_, std::move(commands), states_, [this](std::string_view operation) {
              return context_.capability.local_origin_only && config::capability_grants(operation);
          }) {}

    int run() override {
        // The UI context stays this thread's from here until the process ends, also once the
        // loop has ended: an answer that a task sends after the window has gone then waits in it,
        // never run, instead of running on the task's worker thread.
        if (!g_main_context_acquire(g_main_context_default())) {
            fail_start("Failed to setup app: the UI context belongs to another thread");
        }
        g_idle_add_full(G_PRIORITY_HIGH, first_event, this, nullptr);
        gtk_main();
        return 0;
    }

    Result<std::filesystem::path> app_data_dir() const override {
        const char* base = g_get_user_data_dir();
        if (base == nullptr || *base == '\0') return Error{"no XDG data folder"};
        return std::filesystem::path(base) / std::string(context_.identity.identifier);
    }

    app::StateRegistry& states() override { return states_; }

    bool maximize_window(std::string_view label) override {
        if (!window_ || window_->label() != label) return false;
        window_->maximize();
        return true;
    }

  private:
    static gboolean first_event(gpointer self) {
        static_cast<GtkShell*>(self)->start();
        return G_SOURCE_REMOVE;
    }

    std::string page_origin() const {
        if (!context_.use_dev_server) return std::string(kAssetOrigin);
        std::string url(context_.web_view.dev_server_url);
        if (url.ends_with('/')) url.pop_back();
        return url;
    }

    std::string page_url() const {
        if (context_.use_dev_server) return std::string(context_.web_view.dev_server_url);
        return std::string(kAssetOrigin) + "/" + std::string(context_.window.page);
    }

    // The loop's first event: the window, then the start-up step, and only then the page.
    void start() {
        auto window = MainWindow::create(context_.window, context_.window_icon);
        if (!window) fail_start("Failed to setup app: " + window.error());
        window_ = std::move(*window);
        auto view = WebView::create(WebViewOptions{
            .context = &context_,
            .bridge_script = bridge_script(embedded_bridge_source(), key_),
            .page_origin = page_origin(),
            .automation = automation_,
            // An automation session answers the page's dialogs itself and must find them WebKit's.
            .program_script_dialogs = !automation_ || hooks_.program_script_dialogs,
            .open_external_uri = hooks_.open_external_uri,
        });
        if (!view) fail_start("Failed to setup app: " + view.error());
        view_ = std::move(*view);
        if (hooks_.web_view_created) hooks_.web_view_created(view_->web_view());
        window_->set_child(view_->widget());
        window_->on_destroyed([] { gtk_main_quit(); });
        focus_ = std::make_unique<ProgramFocus>(
            [this](bool focused) { emit(focused ? kFocusEvent : kBlurEvent, "null"); });
        view_->on_document_committed([this] {
            listeners_.clear();
            if (ipc_) ipc_->forget_document();
        });
        view_->on_close_requested([this] { window_->close(); });
        view_->on_open_failed([this](const std::string& uri) {
            emit(kOpenFailedEvent, nlohmann::json(uri).dump());
        });
        view_->on_web_process_terminated(
            [this](WebKitWebProcessTerminationReason reason) { recover_page(reason); });
        add_operations();
        ipc_ = std::make_unique<IpcBridge>(*view_, router_);
        photos_ = std::make_unique<PhotoRequests>(*view_, router_, states_);
        window_->show();
        // Starting the load here only launches the web process, which takes longer than the
        // step; its requests reach this (UI) thread after the step has ended, and a failed step
        // ends the process before any is served.
        view_->load(page_url());

        if (setup_) {
            const Status status = setup_(*this);
            if (!status.ok()) {
                fail_start("Failed to setup app: error encountered during setup hook: " +
                           status.error());
            }
        }
    }

    // The page is gone with its process; the data is safe on disk. A new load starts a new web
    // process and, like every start of the page, shows the login screen; the bridge script and
    // its key are injected again with the new document.
    void recover_page(WebKitWebProcessTerminationReason reason) {
        std::cerr << "the page's web process " << termination_text(reason);
        if (reload_budget_.take(ReloadBudget::Clock::now())) {
            std::cerr << "; loading the page again" << std::endl;
            view_->load(page_url());
            return;
        }
        std::cerr << "; it ended " << kReloadsInARow + 1
                  << " times within a minute, so the page stays closed" << std::endl;
        window_->show_page_failure([this] {
            reload_budget_.reset();
            reload_budget_.take(ReloadBudget::Clock::now());
            view_->load(page_url());
        });
    }

    void add_operations() {
        for (Facility facility : facilities_) {
            if (facility == Facility::file_dialogs) {
                router_.add_operation(
                    "dialog|open", [this](const nlohmann::json& args, host::Responder respond) {
                        show_open_dialog(window_->gtk(), args, std::move(respond),
                                         hooks_.answer_file_dialog);
                    });
                router_.add_operation(
                    "dialog|save", [this](const nlohmann::json& args, host::Responder respond) {
                        show_save_dialog(window_->gtk(), args, std::move(respond),
                                         hooks_.answer_file_dialog);
                    });
            }
        }
        router_.add_operation(
            "event|listen", [this](const nlohmann::json& args, host::Responder respond) {
                constexpr std::string_view name = "shell:event|listen";
                auto event = host::read_arg<host::TextKind>(args, name, "event");
                if (!event) return respond(host::failure_reply(event.error()));
                auto handler = read_u32(args, "handler", name);
                if (!handler) return respond(host::failure_reply(handler.error()));
                const uint32_t id = listeners_.listen(std::move(*event), *handler);
                respond(host::Reply{true, std::to_string(id)});
            });
        router_.add_operation("event|unlisten",
                              [this](const nlohmann::json& args, host::Responder respond) {
                                  constexpr std::string_view name = "shell:event|unlisten";
                                  auto event = host::read_arg<host::TextKind>(args, name, "event");
                                  if (!event) return respond(host::failure_reply(event.error()));
                                  auto id = read_u32(args, "eventId", name);
                                  if (!id) return respond(host::failure_reply(id.error()));
                                  listeners_.unlisten(*event, *id);
                                  respond(host::Reply{true, "null"});
                              });
    }

    void emit(std::string_view event, std::string_view payload_json) {
        if (!view_) return;
        for (uint32_t handler : listeners_.handlers(event)) {
            view_->evaluate(callback_script(key_, handler, payload_json));
        }
    }

    config::AppContext context_;
    std::vector<Facility> facilities_;
    SetupHook setup_;
    std::string key_;
    bool automation_;
    AutomationHooks hooks_;
    app::StateRegistry states_;
    CallRouter router_;
    EventListeners listeners_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<WebView> view_;
    std::unique_ptr<IpcBridge> ipc_;
    std::unique_ptr<ProgramFocus> focus_;
    std::unique_ptr<PhotoRequests> photos_;
    ReloadBudget reload_budget_{kReloadsInARow, kReloadWindow};
};

}  // namespace

ShellBuilder& ShellBuilder::facility(Facility facility) {
    facilities_.push_back(facility);
    return *this;
}

ShellBuilder& ShellBuilder::setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
}

ShellBuilder& ShellBuilder::commands(host::CommandHandler handler) {
    commands_ = std::move(handler);
    return *this;
}

ShellBuilder& ShellBuilder::allow_automation(AutomationHooks hooks) {
    automation_ = true;
    hooks_ = std::move(hooks);
    return *this;
}

Result<std::unique_ptr<Shell>> ShellBuilder::build(config::AppContext context) {
    // Arguments are not the program's business: GTK gets none.
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = g_getenv("DISPLAY");
        return Error{std::string("não foi possível abrir a tela") +
                     (display != nullptr ? std::string(" ") + display : std::string())};
    }
    use_dark_toolkit_theme();
    return std::unique_ptr<Shell>(new GtkShell(std::move(context), std::move(facilities_),
                                               std::move(setup_), std::move(commands_),
                                               automation_, std::move(hooks_)));
}

}  // namespace shell
