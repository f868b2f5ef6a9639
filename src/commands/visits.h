// Visits: one finished service of a client, recorded together with its sale in the open register.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "common/json.h"
#include "common/record.h"
#include "common/result.h"
#include "db/sqlite.h"

namespace commands {

struct Visit {
    std::string id;
    std::string client_id;
    std::optional<std::string> client_name;
    std::string user_id;
    std::optional<std::string> barber_name;
    std::string visit_date;
    std::string services;
    double total_amount = 0.0;
    std::string payment_method;
    std::optional<std::string> notes;
    double tip_amount = 0.0;
    double commission_amount = 0.0;
    std::optional<std::string> services_detailed;
};
QV_RECORD(Visit, id, client_id, client_name, user_id, barber_name, visit_date, services,
          total_amount, payment_method, notes, tip_amount, commission_amount, services_detailed)

// With an appointment, the visit, its sale and the appointment's completion are one transaction,
// refused for an appointment already completed: a retry after any failure records one sale.
Result<Visit> create_visit(const app::AppState& state, const std::string& client_id,
                           const std::string& user_id, const std::vector<std::string>& services,
                           double total_amount, const std::string& payment_method,
                           const std::optional<std::string>& notes, double tip_amount,
                           double commission_amount, const std::string& services_detailed,
                           const std::optional<std::string>& appointment_id = std::nullopt);

// A client's visits with the client's and the professional's names, newest first; visits whose
// professional no longer exists are left out.
Result<std::vector<Visit>> visits_of_client(db::Connection& conn, const std::string& client_id);

// The services as a compact JSON array text: no spaces, UTF-8 unescaped, "[]" for none. Fails
// with the JSON writer's message for text that is not valid UTF-8.
Result<std::string> services_list_text(const std::vector<std::string>& services);

}  // namespace commands
