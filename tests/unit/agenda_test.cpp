// The agenda: the start-time form, the overlap rule, the order of the checks and the business
// hours.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "commands/agenda.h"
#include "test_support.h"

using namespace commands;  // the commands under test

using namespace testing_support;

namespace {

// Exercises the appointment and business-hours commands and compares their replies, error texts
// and stored rows with what is expected. The constants hold the exact user-facing messages, so a
// changed wording fails here. The fixture adds people with fixed ids, and its two helpers do the
// booking: one keeps the appointment, the other reduces the attempt to "ok" or an error text and
// removes what it stored. Most tests keep one booking as an obstacle and run a table of attempts
// against it. Rows that the commands would refuse to create are inserted with plain SQL, and the
// last test repeats the flow by command name with JSON.
constexpr const char* kConflict =
    "Conflito de horário: Este profissional já possui um agendamento neste horário.";
constexpr const char* kBadStart = "Formato de data/hora de início inválido.";
constexpr const char* kRequiredIds = "Cliente, barbeiro e serviço são obrigatórios.";
constexpr const char* kRequiredStart = "O horário de início é obrigatório.";
constexpr const char* kShort = "A duração deve ser de pelo menos 15 minutos.";
constexpr const char* kOutOfRange =
    "O horário de término do agendamento está fora do intervalo de datas suportado.";

// Two professionals, two clients and the seeded services.
class Agenda : public DataFolderTest {
  protected:
    // The base class prepares the data folder before the rows go in. One barber and one admin are
    // added, and the tests book both, so the role does not decide who can take appointments.
    void SetUp() override {
        DataFolderTest::SetUp();
        exec(
            "INSERT INTO users (id, name, pin_hash, role) VALUES"
            " ('u1', 'Ana', 'x', 'barber'), ('u2', 'Bruno', 'x', 'admin');"
            "INSERT INTO clients (id, name, phone) VALUES ('c1', 'Caio', '1'), ('c2', 'Duda', "
            "'2');");
    }

    // Passes the Result on unopened, so a caller can expect success or inspect the error. Notes
    // are always absent here; tests that need notes call create_appointment themselves.
    Result<Appointment> book(const std::string& user, const std::string& start, int32_t duration,
                             const std::string& service = "s1", const std::string& client = "c1") {
        return create_appointment(state_, client, user, service, start, duration, std::nullopt);
    }

    // Books and, when accepted, removes the booking again so that cases stay independent.
    std::string try_book(const std::string& user, const std::string& start, int32_t duration,
                         const std::string& service = "s1", const std::string& client = "c1") {
        auto result = book(user, start, duration, service, client);
        if (!result.ok()) return result.error();
        // Deletes by the id of the new booking, so an obstacle set up earlier by the test stays in
        // place for the next case.
        expect_ok(delete_appointment(state_, result->id));
        return "ok";
    }
};

struct BookingCase {
    const char* user;
    const char* start;
    int32_t duration;
    const char* expected;  // "ok" or the error text
};

// Two bookings collide when each starts before the other ends. In minutes of the day the stored
// one is 540 to 570. An attempt at 09:15 for 15 minutes is 555 to 570 and collides; one at 08:45
// for 15 minutes is 525 to 540, and since 540 is not before 540 it fits.
TEST_F(Agenda, OverlapsOfTheSameProfessionalAreRefusedWithStrictBounds) {
    expect_ok(book("u1", "2024-05-01 09:00", 30));
    const BookingCase cases[] = {
        {"u1", "2024-05-01 09:30", 30, "ok"},  // starts when the other ends
        {"u1", "2024-05-01 09:15", 15, kConflict},
        {"u1", "2024-05-01 08:45", 15, "ok"},  // ends when the other starts
        {"u1", "2024-05-01 08:45", 30, kConflict},
        {"u1", "2024-05-01 08:30", 120, kConflict},  // encloses it
        {"u1", "2024-05-01 09:00", 30, kConflict},
        {"u1", "2024-05-02 09:00", 30, "ok"},  // another date
        {"u2", "2024-05-01 09:00", 30, "ok"},  // another professional
    };
    for (const BookingCase& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.start + " +" + std::to_string(c.duration));
        EXPECT_EQ(try_book(c.user, c.start, c.duration), c.expected);
    }
}

// The stored booking runs from 23:30 to 00:30 on 1 June, so comparing only appointments of the
// same date would miss it. 00:15 still collides, while 00:30 starts exactly at its end. On the
// near side, 23:15 for 15 minutes ends at 23:30 and fits.
TEST_F(Agenda, AnAppointmentBeforeMidnightBlocksTheNextDate) {
    expect_ok(book("u1", "2024-05-31 23:30", 60));
    const BookingCase cases[] = {
        {"u1", "2024-06-01 00:00", 15, kConflict}, {"u1", "2024-06-01 00:15", 15, kConflict},
        {"u1", "2024-06-01 00:30", 15, "ok"},      {"u1", "2024-05-31 23:15", 15, "ok"},
        {"u1", "2024-05-31 23:45", 15, kConflict},
    };
    for (const BookingCase& c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(try_book(c.user, c.start, c.duration), c.expected);
    }
}

// The overlap check ignores the status: 14:00 plus 45 minutes ends at 14:45, so 14:30 is taken
// even after completion.
TEST_F(Agenda, CompletedAppointmentsStillBlockTheirTime) {
    const Appointment done = expect_ok(book("u1", "2024-05-01 14:00", 45));
    expect_ok(complete_appointment(state_, done.id));
    EXPECT_EQ(scalar("SELECT status FROM appointments"), "completed");
    EXPECT_EQ(try_book("u1", "2024-05-01 14:30", 15), kConflict);
    EXPECT_EQ(try_book("u2", "2024-05-01 14:30", 15), "ok");
}

TEST_F(Agenda, StoredStartsThatCannotBeReadBlockNothing) {
    // Inserted directly because create_appointment refuses the "T" form. Read as a time, 09:00
    // plus 600 minutes would cover the attempt below, so "ok" shows that the row was skipped.
    exec(
        "INSERT INTO appointments (id, client_id, user_id, service_id, start_time, duration) "
        "VALUES ('odd', 'c1', 'u1', 's1', '2024-05-01T09:00', 600)");
    EXPECT_EQ(try_book("u1", "2024-05-01 09:00", 30), "ok");
}

// Several rows are wrong in more than one way, and the expected text tells which check runs first:
// blank ids, blank start, short duration, unreadable start, conflict, and then the lookups, where
// a missing client or professional is reported ahead of a missing service. A no-break space counts
// as blank. 9999-12-31 23:30 plus 60 minutes would end in the year 10000 and is refused, while
// 23:00 plus 30 still fits.
TEST_F(Agenda, StepsDecideWhichTextWins) {
    struct Case {
        const char* client;
        const char* user;
        const char* service;
        const char* start;
        int32_t duration;
        const char* expected;
    };
    expect_ok(book("u1", "2024-05-01 09:00", 30));
    const Case steps[] = {
        {"c1", "u1", "", "", 10, kRequiredIds},
        {"c1", " ", "s1", "2024-05-01 10:00", 30, kRequiredIds},
        {"\u00A0", "u1", "s1", "2024-05-01 10:00", 30, kRequiredIds},
        {"c1", "u1", "s1", " \t", 10, kRequiredStart},
        {"c1", "u1", "s1", "", 30, kRequiredStart},
        {"c1", "u1", "s1", "amanhã", 14, kShort},
        {"c1", "u1", "s1", "amanhã", 30, kBadStart},
        {"c1", "u1", "nope", "2024-05-01 09:10", 30, kConflict},  // conflict before the service
        {"c1", "u1", "nope", "2024-05-01 10:00", 30, "Serviço não encontrado."},
        {"nope", "u1", "nope", "2024-05-01 10:00", 30, "Cliente não encontrado."},
        {"c1", "nope", "nope", "2024-05-01 10:00", 30, "Profissional não encontrado."},
        {"c1", "u1", "s1", "9999-12-31 23:30", 60, kOutOfRange},
        {"c1", "u1", "s1", "9999-12-31 23:00", 30, "ok"},
    };
    for (const Case& c : steps) {
        SCOPED_TRACE(std::string(c.client) + "/" + c.user + "/" + c.service + "/" + c.start);
        // The count must be the same afterwards in either case: a refused booking stores nothing
        // and an accepted one is deleted by try_book.
        const int64_t before = count("appointments");
        EXPECT_EQ(try_book(c.user, c.start, c.duration, c.service, c.client), c.expected);
        EXPECT_EQ(count("appointments"), before);
    }
}

TEST_F(Agenda, DurationsFromFifteenMinutesUpAreAccepted) {
    // 20 accepted durations (no multiple-of-15 rule, no upper bound) and 10 refused ones.
    const int32_t accepted[] = {15, 16, 20, 25,  29,  30,  31,   44,   45,    59,
                                60, 61, 90, 119, 120, 480, 1439, 1440, 10000, 525600};
    // 14 sits just under the limit. Zero, negative values and the smallest 32-bit number get the
    // same text as any other short duration.
    const int32_t refused[] = {14, 10, 1, 0, -1, -15, -30, -1440, INT32_MIN, 7};
    for (const int32_t d : accepted) {
        SCOPED_TRACE(d);
        EXPECT_EQ(try_book("u1", "2024-05-01 09:00", d), "ok");
    }
    for (const int32_t d : refused) {
        SCOPED_TRACE(d);
        EXPECT_EQ(try_book("u1", "2024-05-01 09:00", d), kShort);
    }
}

// Covers two kinds of refusal: another layout, such as seconds, a zone or missing zeros, and dates
// or times that do not exist, such as 30 February or 24:00. Blank input gets the "required" text
// because that check comes first. Trimming serves that check alone, so a leading blank before a
// good date is still refused.
TEST_F(Agenda, StartTimesMustBeExactlyDateBlankHourMinute) {
    const std::pair<const char*, const char*> cases[] = {
        {"2024-05-01 09:00", "ok"},
        {"2024-02-29 23:59", "ok"},  // a leap day
        {"0000-01-01 00:00", "ok"},
        {"2024-05-01 09:00:00", kBadStart},
        {"2024-05-01T09:00", kBadStart},
        {"2024-05-01 09:00Z", kBadStart},
        {"2024-05-01 09:00-03:00", kBadStart},
        {"2024-02-30 10:00", kBadStart},
        {"2023-02-29 10:00", kBadStart},
        {"2024-04-31 10:00", kBadStart},
        {"2024-13-01 10:00", kBadStart},
        {"2024-00-10 10:00", kBadStart},
        {"2024-05-00 10:00", kBadStart},
        {"2024-05-01 24:00", kBadStart},
        {"2024-05-01 09:60", kBadStart},
        {"2024-5-1 9:00", kBadStart},
        {" 2024-05-01 09:00", kBadStart},  // not trimmed
        {"2024-05-01  09:00", kBadStart},
        {"2024/05/01 09:00", kBadStart},
        {"+2024-05-01 09:00", kBadStart},
        {"", kRequiredStart},
        {"  ", kRequiredStart},
    };
    for (const auto& [start, expected] : cases) {
        SCOPED_TRACE(start);
        EXPECT_EQ(try_book("u1", start, 30), expected);
    }
}

// Minutes count from 1970-01-01 00:00 with no time zone applied, so 1970-01-02 01:01 is 1440 + 61
// = 1501. Earlier starts are negative, which makes -1 a real result; only an empty optional can
// mean failure.
TEST_F(Agenda, ParsedStartsAreMinutesOfTheSameClock) {
    EXPECT_EQ(agenda::parse_start_minutes("1970-01-01 00:00"), 0);
    EXPECT_EQ(agenda::parse_start_minutes("1970-01-02 01:01"), 24 * 60 + 61);
    EXPECT_EQ(agenda::parse_start_minutes("1969-12-31 23:59"), -1);
    EXPECT_EQ(agenda::end_minutes(0, 30), 30);
    // The last minute of 9999 is still a valid end. One minute more gives no value, and neither
    // does one minute before the start of year 0.
    EXPECT_EQ(agenda::end_minutes(*agenda::parse_start_minutes("9999-12-31 23:58"), 1),
              *agenda::parse_start_minutes("9999-12-31 23:59"));
    EXPECT_EQ(agenda::end_minutes(*agenda::parse_start_minutes("9999-12-31 23:59"), 1),
              std::nullopt);
    EXPECT_EQ(agenda::end_minutes(*agenda::parse_start_minutes("0000-01-01 00:00"), -1),
              std::nullopt);
}

// The stored row starts at 23:00 on the last supported day and lasts 600 minutes, so its end has
// no valid date. Unlike an unreadable start, which is skipped, it makes any new booking for u1
// fail, even one thousands of years away. u2 is unaffected because only the professional's own
// rows are examined.
TEST_F(Agenda, AStoredAppointmentWhoseEndCannotBeWrittenFailsTheBooking) {
    exec(
        "INSERT INTO appointments (id, client_id, user_id, service_id, start_time, duration) "
        "VALUES ('far', 'c1', 'u1', 's1', '9999-12-31 23:00', 600)");
    EXPECT_EQ(try_book("u1", "2024-05-01 09:00", 30), kOutOfRange);
    EXPECT_EQ(try_book("u2", "2024-05-01 09:00", 30), "ok");
    EXPECT_EQ(count("appointments"), 1);
}

TEST_F(Agenda, CreatedAppointmentIsRepliedAndStoredAsSent) {
    // Sends an empty note, which must stay distinct from no note, and a duration of 20, which must
    // be stored as sent.
    const Appointment a = expect_ok(
        create_appointment(state_, "c2", "u2", "s4", "2024-05-01 09:00", 20, std::string("")));
    EXPECT_EQ(a.client_name, "Duda");
    EXPECT_EQ(a.user_name, "Bruno");
    EXPECT_EQ(a.service_name, "Combo (Corte + Barba)");
    EXPECT_EQ(a.start_time, "2024-05-01 09:00");
    EXPECT_EQ(a.duration, 20);
    EXPECT_EQ(a.notes, std::optional<std::string>(""));
    EXPECT_EQ(a.status, "pending");
    // The creation stamp needs a numeric offset such as -03:00, while the fraction of a second is
    // optional. A stamp ending in "Z" would not match.
    EXPECT_TRUE(std::regex_match(
        a.created_at, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?[+-]\d\d:\d\d)")))
        << a.created_at;
    // In SQL, joining NULL with || makes the whole text NULL. quote() avoids that and also tells
    // an empty note, shown as two quotes, from a missing one.
    EXPECT_EQ(scalar("SELECT id || '|' || client_id || '|' || user_id || '|' || service_id || '|' "
                     "|| start_time || '|' || duration || '|' || quote(notes) || '|' || status || "
                     "'|' || created_at FROM appointments"),
              a.id + "|c2|u2|s4|2024-05-01 09:00|20|''|pending|" + a.created_at);
    // Same time as the first booking, but for u1, so there is no conflict.
    const Appointment b = expect_ok(book("u1", "2024-05-01 09:00", 30));
    EXPECT_EQ(b.notes, std::nullopt);
    EXPECT_EQ(scalar("SELECT quote(notes) FROM appointments WHERE id = '" + b.id + "'"), "NULL");
}

// Books out of order on purpose: June 2024, December 2023, May 2024. The list must follow the
// start time and not the order of insertion.
TEST_F(Agenda, ListShowsBothStatesEarliestFirstWithCurrentNames) {
    const Appointment late = expect_ok(book("u1", "2024-06-01 10:00", 30));
    const Appointment early = expect_ok(book("u2", "2023-12-31 23:00", 30, "s2", "c2"));
    const Appointment middle = expect_ok(book("u1", "2024-05-01 08:00", 30));
    expect_ok(complete_appointment(state_, middle.id));
    // Renaming the client after the booking shows that names are looked up when listing. Foreign
    // keys are switched off so that a row can point to a user who does not exist; its date falls
    // between the first two expected entries, so it would shift the positions if it were listed.
    exec(
        "UPDATE clients SET name = 'Caio Lima' WHERE id = 'c1';"
        // a row whose professional is gone is not listed
        "PRAGMA foreign_keys = OFF;"
        "INSERT INTO appointments (id, client_id, user_id, service_id, start_time, duration) "
        "VALUES ('orphan', 'c1', 'ghost', 's1', '2024-01-01 09:00', 30);");
    const auto list = expect_ok(get_appointments(state_));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, early.id);
    EXPECT_EQ(list[0].service_name, "Barba Terapia");
    EXPECT_EQ(list[1].id, middle.id);
    EXPECT_EQ(list[1].status, "completed");
    EXPECT_EQ(list[1].client_name, "Caio Lima");
    EXPECT_EQ(list[2].id, late.id);
    EXPECT_EQ(list[2].status, "pending");
}

// An id that matches nothing is a success without effect for both commands, so repeating a delete
// is harmless to the caller.
TEST_F(Agenda, DeleteAndCompleteOfAnUnknownIdChangeNothing) {
    const Appointment a = expect_ok(book("u1", "2024-05-01 09:00", 30));
    expect_ok(complete_appointment(state_, "nope"));
    expect_ok(delete_appointment(state_, "nope"));
    EXPECT_EQ(scalar("SELECT id || status FROM appointments"), a.id + "pending");
    expect_ok(complete_appointment(state_, a.id));
    expect_ok(delete_appointment(state_, a.id));  // completed ones can be deleted too
    EXPECT_EQ(count("appointments"), 0);
}

// Reading gives 08:00 and 19:00 when the rows or even the table are gone, while saving without the
// table reports an error. Saved texts are not checked: "nunca" and an empty string come back as
// they are, and an empty one is not replaced by the default.
TEST_F(Agenda, BusinessHoursFallBackToDefaultsAndAreUpserted) {
    EXPECT_EQ(expect_ok(get_business_hours(state_)), BusinessHours("08:00", "19:00"));
    exec("DELETE FROM settings");
    EXPECT_EQ(expect_ok(get_business_hours(state_)), BusinessHours("08:00", "19:00"));
    expect_ok(save_business_hours(state_, "09:30", "nunca"));
    EXPECT_EQ(expect_ok(get_business_hours(state_)), BusinessHours("09:30", "nunca"));
    expect_ok(save_business_hours(state_, "", "18:00"));
    EXPECT_EQ(expect_ok(get_business_hours(state_)), BusinessHours("", "18:00"));
    // Two saves leave two rows, one per setting, so the second save replaced the values of the
    // first.
    EXPECT_EQ(count("settings"), 2);
    exec("DROP TABLE settings");
    EXPECT_EQ(expect_ok(get_business_hours(state_)), BusinessHours("08:00", "19:00"));
    EXPECT_FALSE(save_business_hours(state_, "08:00", "19:00").ok());
}

// Arguments use camelCase keys and replies use snake_case. Commands with nothing to return answer
// with the JSON text null.
TEST_F(Agenda, ThroughTheCommandTable) {
    EXPECT_EQ(call_command(state_, "get_business_hours", "{}").json, R"(["08:00","19:00"])");
    EXPECT_EQ(
        call_command(state_, "save_business_hours", R"({"opening":"07:00","closing":"20:00"})")
            .json,
        "null");
    EXPECT_EQ(call_command(state_, "get_business_hours", "{}").json, R"(["07:00","20:00"])");

    // The notes key is left out, which must work like an explicit null: the booking succeeds and
    // the reply shows null.
    const auto created = call_command(state_, "create_appointment",
                                      R"({"clientId":"c1","userId":"u1","serviceId":"s1",)"
                                      R"("startTime":"2024-05-01 09:00","duration":30})");
    ASSERT_TRUE(created.ok) << created.json;
    // ordered_json keeps the keys as they appear in the text. The plain json type sorts them, so
    // the field order could not be checked with it.
    const auto reply = nlohmann::ordered_json::parse(created.json);
    std::vector<std::string> keys;
    for (const auto& item : reply.items()) keys.push_back(item.key());
    EXPECT_THAT(keys,
                ::testing::ElementsAre("id", "client_id", "client_name", "user_id", "user_name",
                                       "service_id", "service_name", "start_time", "duration",
                                       "notes", "status", "created_at"));
    EXPECT_TRUE(reply["notes"].is_null());

    // 09:15 lies inside the 09:00 to 09:30 booking. Getting the conflict text shows that a null
    // note passed the argument parsing.
    const auto conflict = call_command(state_, "create_appointment",
                                       R"({"clientId":"c1","userId":"u1","serviceId":"s1",)"
                                       R"("startTime":"2024-05-01 09:15","duration":15,)"
                                       R"("notes":null})");
    EXPECT_FALSE(conflict.ok);
    // The error arrives as a JSON string, so it is parsed before the comparison; the raw text
    // would still have its quotes.
    EXPECT_EQ(nlohmann::json::parse(conflict.json), kConflict);

    const auto listed = nlohmann::json::parse(call_command(state_, "get_appointments", "{}").json);
    ASSERT_EQ(listed.size(), 1u);
    const std::string id = listed[0]["id"];
    EXPECT_EQ(call_command(state_, "complete_appointment", R"({"id":")" + id + R"("})").json,
              "null");
    EXPECT_EQ(call_command(state_, "delete_appointment", R"({"id":")" + id + R"("})").json, "null");
    EXPECT_EQ(count("appointments"), 0);
}

}  // namespace
