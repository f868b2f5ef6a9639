/*
 * Books, lists, completes and deletes appointments and keeps the opening and closing times, all in
 * the database at state.db_path. Start times are stored as text and turned into minutes since 1970
 * for comparing, so parse_start_minutes and end_minutes serve both the new booking and the stored
 * rows it is checked against. create_appointment runs in a fixed order: input checks, overlap
 * check, name lookups, then the insert. Each command opens its own connection, and no state is
 * held here between calls.
 */
#include "commands/agenda.h"

#include <chrono>

#include "commands/time_step.h"
#include "common/text.h"
#include "db/db.h"
#include "db/row.h"

namespace commands {

namespace agenda {
namespace {

constexpr int64_t kMinutesPerDay = 24 * 60;

int64_t days_since_epoch(int year, unsigned month, unsigned day) {
    using namespace std::chrono;
    return sys_days{
        year_month_day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}}}
        .time_since_epoch()
        .count();
}

// The first and last minute a start text can express: -1,036,120,320 and 4,223,371,679. The latter
// does not fit in 32 bits, hence int64_t throughout.
const int64_t kFirstMinute = days_since_epoch(0, 1, 1) * kMinutesPerDay;
// The day after the last one, less a minute, gives 9999-12-31 23:59.
const int64_t kLastMinute = (days_since_epoch(9999, 12, 31) + 1) * kMinutesPerDay - 1;

// Reads `count` decimal digits at `pos`; -1 when any of them is not a digit.
int read_digits(std::string_view text, size_t pos, size_t count) {
    // There is no bounds check here: pos + count must not pass the end of the text, which
    // parse_start_minutes ensures by testing the length first. Signs and spaces count as
    // non-digits, so -1 cannot be mistaken for a value read.
    int value = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::optional<int64_t> parse_start_minutes(std::string_view text) {
    // Exactly YYYY-MM-DD HH:MM: anything more (seconds, a zone) or other separators is refused.
    if (text.size() != 16 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':') {
        return std::nullopt;
    }
    const int year = read_digits(text, 0, 4);
    const int month = read_digits(text, 5, 2);
    const int day = read_digits(text, 8, 2);
    const int hour = read_digits(text, 11, 2);
    const int minute = read_digits(text, 14, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0) return std::nullopt;
    // The date check below knows nothing of the time, so 24:00 and minute 60 are refused here.
    if (hour > 23 || minute > 59) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{year},
                                           std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    // Refuses days the calendar lacks, such as 2023-02-29, before they are converted to a day
    // count.
    if (!date.ok()) return std::nullopt;
    // Whole days plus the minutes of the day: "1970-01-02 01:30" gives 1 * 1440 + 90 = 1530. Dates
    // before 1970 give negative results, so a negative value is not an error mark.
    return days_since_epoch(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) *
               kMinutesPerDay +
           hour * 60 + minute;
}

std::optional<int64_t> end_minutes(int64_t start, int32_t duration) {
    // The sum is made in 64 bits. A start of 9999-12-31 23:50 plus 15 minutes lands 6 minutes past
    // kLastMinute and gives nothing; the lower bound matters only for a negative duration.
    const int64_t end = start + duration;
    if (end < kFirstMinute || end > kLastMinute) return std::nullopt;
    return end;
}

}  // namespace agenda

namespace {

constexpr const char* kRequiredIds = "Cliente, barbeiro e serviço são obrigatórios.";
constexpr const char* kRequiredStart = "O horário de início é obrigatório.";
// The text names 15 minutes while the check uses kMinuteStep, so the two have to change together.
constexpr const char* kShortDuration = "A duração deve ser de pelo menos 15 minutos.";
constexpr const char* kBadStart = "Formato de data/hora de início inválido.";
constexpr const char* kEndOutOfRange =
    "O horário de término do agendamento está fora do intervalo de datas suportado.";
constexpr const char* kConflict =
    "Conflito de horário: Este profissional já possui um agendamento neste horário.";

// True when [start, end) meets any appointment of the professional, whatever its date or status.
Result<bool> overlaps_any(db::Connection& conn, const std::string& user_id, int64_t start,
                          int64_t end) {
    // Only the professional narrows the query; the time comparison is done in code because
    // start_time is text. Completed appointments therefore still block their slot.
    QV_TRY_ASSIGN(db::Statement stmt,
                  conn.prepare("SELECT start_time, duration FROM appointments WHERE user_id = ?"));
    stmt.bind_all(user_id);
    for (;;) {
        QV_TRY_ASSIGN(bool has_row, stmt.step());
        if (!has_row) return false;
        auto stored_text = stmt.text(0);
        const auto stored_start =
            stored_text.ok() ? agenda::parse_start_minutes(*stored_text) : std::nullopt;
        if (!stored_start) continue;  // an unreadable start blocks nothing
        // Read only once the start has parsed. From here a bad row is no longer skipped: an
        // unreadable duration or an end out of range stops the check with an error, and the new
        // booking with it.
        QV_TRY_ASSIGN(int32_t stored_duration, stmt.int32(1));
        const auto stored_end = agenda::end_minutes(*stored_start, stored_duration);
        if (!stored_end) return Error{kEndOutOfRange};
        // Both comparisons are strict, so back-to-back bookings are allowed: with 600 to 630
        // stored, a new 630 to 660 fails 630 < 630 and passes, while 615 to 645 conflicts.
        if (start < *stored_end && end > *stored_start) return true;
    }
}

// The name that `sql` selects for `id`; no row, or any other failure, gives `not_found`.
Result<std::string> read_name(db::Connection& conn, const char* sql, const std::string& id,
                              const char* not_found) {
    auto name = db::query_one<std::string>(
        conn, sql, [](db::Statement& s) { return s.text(0); }, id);
    if (!name.ok()) return Error{not_found};
    return name;
}

// A setting's value, or `fallback` when it cannot be read for any reason.
std::string setting_or(db::Connection& conn, const char* key, const char* fallback) {
    auto value = db::query_one<std::string>(
        conn, "SELECT value FROM settings WHERE key = ?",
        [](db::Statement& s) { return s.text(0); }, key);
    return value.ok() ? *value : std::string(fallback);
}

Status store_setting(db::Connection& conn, const char* key, const std::string& value) {
    // Inserts or overwrites in one statement. ON CONFLICT(key) needs a unique constraint on
    // settings.key; without one SQLite rejects the statement.
    QV_TRY(
        conn.run("INSERT INTO settings (key, value) VALUES (?, ?) "
                 "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                 key, value));
    return ok_status();
}

}  // namespace

Result<std::vector<Appointment>> get_appointments(const app::AppState& state) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    // Built once and reused by later calls. The three name fields are read from the joined tables
    // rather than from appointments. These are inner joins, so an appointment whose client, user
    // or service row is gone is left out of the list. Sorting by text is also sorting by time,
    // because the start format has fixed width and runs from year down to minute.
    static const std::string sql = db::select_sql<Appointment>(
        "FROM appointments a"
        " JOIN clients c ON c.id = a.client_id"
        " JOIN users u ON u.id = a.user_id"
        " JOIN services s ON s.id = a.service_id"
        " ORDER BY a.start_time ASC",
        {.table = "a",
         .from = {{"client_name", "c.name"}, {"user_name", "u.name"}, {"service_name", "s.name"}}});
    return db::query_all<Appointment>(conn, sql, db::read_row<Appointment>);
}

Result<Appointment> create_appointment(const app::AppState& state, const std::string& client_id,
                                       const std::string& user_id, const std::string& service_id,
                                       const std::string& start_time, int32_t duration,
                                       const std::optional<std::string>& notes) {
    // These checks need no database and run before it is opened. Their order decides which message
    // the user sees when several inputs are wrong.
    if (text::is_blank(client_id) || text::is_blank(user_id) || text::is_blank(service_id))
        return Error{kRequiredIds};
    if (text::is_blank(start_time)) return Error{kRequiredStart};
    if (duration < kMinuteStep) return Error{kShortDuration};
    const auto start = agenda::parse_start_minutes(start_time);
    if (!start) return Error{kBadStart};
    const auto end = agenda::end_minutes(*start, duration);
    if (!end) return Error{kEndOutOfRange};

    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    // Runs before the ids are looked up, so a busy slot is reported ahead of an unknown client or
    // service.
    QV_TRY_ASSIGN(bool conflict, overlaps_any(conn, user_id, *start, *end));
    if (conflict) return Error{kConflict};

    Appointment a;
    // The names are fetched for the returned record and also prove that the three ids exist; the
    // insert stores only the ids.
    QV_TRY_ASSIGN(a.client_name, read_name(conn, "SELECT name FROM clients WHERE id = ?", client_id,
                                           "Cliente não encontrado."));
    std::optional<std::string> user_name = db::user_name(conn, user_id);
    if (!user_name) return Error{"Profissional não encontrado."};
    a.user_name = std::move(*user_name);
    QV_TRY_ASSIGN(a.service_name, read_name(conn, "SELECT name FROM services WHERE id = ?",
                                            service_id, "Serviço não encontrado."));
    a.id = db::new_id();
    a.created_at = db::now_rfc3339();
    a.client_id = client_id;
    a.user_id = user_id;
    a.service_id = service_id;
    // Kept exactly as given. parse_start_minutes has accepted the whole text, so later overlap
    // checks can read it back.
    a.start_time = start_time;
    a.duration = duration;
    a.notes = notes;
    // The insert below does not name status, so the stored row takes the column's default. This
    // literal fills only the returned record and has to match that default.
    a.status = "pending";
    QV_TRY(
        conn.run("INSERT INTO appointments"
                 " (id, client_id, user_id, service_id, start_time, duration, notes, created_at)"
                 " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                 a.id, client_id, user_id, service_id, start_time, duration, notes, a.created_at));
    return a;
}

Result<Nothing> delete_appointment(const app::AppState& state, const std::string& id) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    // The number of rows removed is not looked at, so an id that matches nothing is not reported
    // as such.
    QV_TRY(conn.run("DELETE FROM appointments WHERE id = ?", id));
    return Nothing{};
}

Result<Nothing> complete_appointment(const app::AppState& state, const std::string& id) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    // The current status is not part of the condition, so completing an appointment twice leaves
    // the same row.
    QV_TRY(conn.run("UPDATE appointments SET status = 'completed' WHERE id = ?", id));
    return Nothing{};
}

Result<BusinessHours> get_business_hours(const app::AppState& state) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    // Each time falls back on its own, so one stored setting can be paired with the other's
    // default. Only a failure to open the database is returned as an error.
    return BusinessHours{setting_or(conn, "opening_time", "08:00"),
                         setting_or(conn, "closing_time", "19:00")};
}

Result<Nothing> save_business_hours(const app::AppState& state, const std::string& opening,
                                    const std::string& closing) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    // Two separate writes: a failing second one leaves the first stored.
    QV_TRY(store_setting(conn, "opening_time", opening));
    QV_TRY(store_setting(conn, "closing_time", closing));
    return Nothing{};
}

}  // namespace commands
