// Appointments of the professionals and the shop's business hours.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "common/json.h"
#include "common/record.h"
#include "common/result.h"

namespace commands {

struct Appointment {
    std::string id;
    std::string client_id;
    std::string client_name;
    std::string user_id;
    std::string user_name;
    std::string service_id;
    std::string service_name;
    std::string start_time;
    int32_t duration = 0;
    std::optional<std::string> notes;
    std::string status;
    std::string created_at;
};
QV_RECORD(Appointment, id, client_id, client_name, user_id, user_name, service_id, service_name,
          start_time, duration, notes, status, created_at)

// [opening, closing], each HH:MM.
using BusinessHours = std::pair<std::string, std::string>;

Result<std::vector<Appointment>> get_appointments(const app::AppState& state);
Result<Appointment> create_appointment(const app::AppState& state, const std::string& client_id,
                                       const std::string& user_id, const std::string& service_id,
                                       const std::string& start_time, int32_t duration,
                                       const std::optional<std::string>& notes);
Result<Nothing> delete_appointment(const app::AppState& state, const std::string& id);
Result<Nothing> complete_appointment(const app::AppState& state, const std::string& id);
Result<BusinessHours> get_business_hours(const app::AppState& state);
Result<Nothing> save_business_hours(const app::AppState& state, const std::string& opening,
                                    const std::string& closing);

namespace agenda {

// A wall-clock start read from "YYYY-MM-DD HH:MM" (the whole text, a real date and time), as
// minutes since 1970-01-01 00:00 of the same clock; nothing when unreadable.
std::optional<int64_t> parse_start_minutes(std::string_view text);

// The end of an appointment, or nothing when it falls outside the years 0000 to 9999 that a
// start time can be written in.
std::optional<int64_t> end_minutes(int64_t start, int32_t duration);

}  // namespace agenda

}  // namespace commands
