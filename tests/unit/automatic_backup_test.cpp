// Automatic backups: the thinning of old archives by age, the 24-hour rule at start, the copy into
// a second folder (whole or not at all, a vanished pen drive), the settings file, and the runs
// that the start and a closing of the cash register set off, all on a fake clock where the date
// matters.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <set>

#include "commands/backup/automatic_backup.h"
#include "commands/backup/backup.h"
#include "commands/backup/backup_archives.h"
#include "commands/backup/backup_settings.h"
#include "commands/backup/backup_thinning.h"
#include "host/automatic_backups.h"
#include "host/dispatch.h"
#include "shop_test_support.h"

using namespace commands;  // the commands under test

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::expect_error;
using testing_support::expect_ok;
using TimePoint = std::chrono::system_clock::time_point;

// The refusal a run gets while the running flag is set; RunsNeverOverlap compares it word for
// word.
constexpr const char* kAlreadyRunning = "Já existe um backup em execução no momento.";

// A local date and time, in whatever time zone the tests run.
TimePoint local_time(int year, int month, int day, int hour = 12, int minute = 0) {
    // std::tm counts years from 1900 and months from 0, so 18 June 2025 is stored as year 125,
    // month 5, day 18.
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    // A negative value lets mktime work out whether daylight saving time holds on that date, so
    // the hour given is the hour on the wall in either season.
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// Reads in binary so that archives compare byte for byte. A file that cannot be opened reads as an
// empty string, so compare against known content or check that it exists.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& data) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// Lists one level only and takes files and folders alike. The iterator throws when the folder is
// missing, so call it only on folders that exist.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The inode tells a file left alone from one replaced under the same name, which a comparison of
// names or bytes could not. A path that cannot be read gives 0.
ino_t inode_of(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : ino_t{0};
}

// ---- the thinning rule -------------------------------------------------------------------------

TEST(BackupThinning, KeepsTheLastWeekThenOnePerWeekThenOnePerMonth) {
    // The cut-off of the 7 days is 11 June at 20:00. The week containing now starts on Monday 16
    // June; counting back from it, the eighth week starts on 28 April.
    const TimePoint now = local_time(2025, 6, 18, 20);  // a Wednesday
    const struct {
        const char* name;
        // Newest first. kept[i] is the verdict expected for times[i]. For example, 10 and 9 June
        // share the week from Monday 9 June, so only the 10th stays, while Sunday 8 June belongs
        // to the week before and stays too.
        std::vector<TimePoint> times;
        std::vector<bool> kept;
    } cases[] = {
        {"everything of the last 7 days, several a day",
         {local_time(2025, 6, 18, 9), local_time(2025, 6, 18, 8), local_time(2025, 6, 12, 21)},
         {true, true, true}},
        {"older than 7 days: the newest of its week (from Monday)",
         {local_time(2025, 6, 10), local_time(2025, 6, 9), local_time(2025, 6, 8)},
         {true, false, true}},
        {"the week of 28 April is the 8th kept weekly; before it, the newest of each month",
         {local_time(2025, 4, 28), local_time(2025, 4, 27), local_time(2025, 3, 30),
          local_time(2025, 3, 29)},
         {true, false, true, false}},
        {"one per month for the current month and the 11 before it",
         {local_time(2024, 7, 31), local_time(2024, 7, 2), local_time(2024, 6, 30)},
         {true, false, false}},
        {"a date after now (the clock went back) is kept",
         {local_time(2026, 1, 1), local_time(2025, 6, 18, 21)},
         {true, true}},
    };
    // Each list is judged on its own. In the weekly-to-monthly case 27 April goes because 28 April
    // is the newest of April, while 30 March stays as the newest of March and 29 March goes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(backup_thinning::archives_to_keep(now, c.times), c.kept);
    }
}

TEST(BackupArchiveNames, CarryTheRunsLocalTimeToTheSecond) {
    // local_time stops at minutes, so the 7 seconds are added here to show that they reach the
    // name as "223007".
    const TimePoint time = local_time(2025, 3, 10, 22, 30) + 7s;
    const std::string name = backup_archives::archive_name(time);
    EXPECT_EQ(name, "backup_quirovana_20250310_223007.zip");
    EXPECT_EQ(backup_archives::time_in_name(name), time);
    // Each of these breaks the pattern in one way: another prefix, no seconds, 31 February, a
    // letter among the digits, a wrong separator, and a staging suffix after the right name. None
    // may be taken for an archive of a run.
    for (const char* other : {"backup_vendrask_20250310.zip", "backup_quirovana_20250310_2230.zip",
                              "backup_quirovana_20250231_120000.zip",
                              "backup_quirovana_2025031x_120000.zip",
                              "backup_quirovana_20250310-120000.zip",
                              "backup_quirovana_20250310_120000.zip.part"}) {
        EXPECT_EQ(backup_archives::time_in_name(other), std::nullopt) << other;
    }
}

// ---- runs on a data folder, on a fake clock ----------------------------------------------------

class AutomaticBackupTest : public testing_support::ShopTest {
  protected:
    // The pen drive is an ordinary folder in the test's own directory, so a test takes it out by
    // deleting it and puts it back by creating it again.
    void SetUp() override {
        ShopTest::SetUp();
        pen_drive_ = dir_.path() / "pendrive";
        fs::create_directories(pen_drive_);
    }

    // A run at the test's clock.
    Result<AutomaticBackup> run() {
        // The run gets a function that reads now_ when called, not a fixed time, so a test moves
        // the clock by assigning now_ before the next run.
        return run_automatic_backup(state_, [this] { return now_.load(); });
    }

    // Goes through the command itself, so the choice is checked and saved just as the page's
    // choice would be.
    void choose_pen_drive() { expect_ok(set_automatic_backup_folder(state_, pen_drive_.string())); }

    std::vector<backup_archives::Archive> archives_in(const fs::path& folder) {
        return expect_ok(backup_archives::automatic_archives(folder));
    }

    std::string log_rows() {
        // Joins the rows as "type provider status", so one comparison covers how many runs were
        // logged and how each ended.
        return scalar(
            "SELECT group_concat(backup_type || ' ' || provider || ' ' || status, ', ') "
            "FROM backup_logs");
    }

    // The starting clock is the same Wednesday evening as in the thinning test. It lies in the
    // past, so nothing here may depend on the system's date unless a test says so.
    std::atomic<TimePoint> now_{local_time(2025, 6, 18, 20)};
    fs::path pen_drive_;
};

// A year of daily runs leaves at most 7 + 8 + 12 archives in each place; exports lying there,
// even one named as a run names its archives, are never touched.
TEST_F(AutomaticBackupTest, AYearOfDailyRunsKeepsAtMostTwentySevenArchivesAndNoExport) {
    choose_pen_drive();
    // This export has a name that a run could have given and a date old enough to be thinned. Only
    // something other than its name can save it.
    const fs::path look_alike = state_.backup_dir / "backup_quirovana_20240101_120000.zip";
    expect_ok(export_backup_to_path(state_, look_alike.string()));
    expect_ok(export_backup_to_path(state_, (pen_drive_ / "backup_vendrask_20240101.zip").string()));
    const TimePoint first = local_time(2024, 6, 1, 19);
    // 365 runs, from 1 June 2024 to 31 May 2025. Adding days adds exact multiples of 24 hours, and
    // the check below subtracts them from the last run in the same way, so both arrive at the same
    // instants even where daylight saving time moves the local hour.
    for (int day = 0; day < 365; ++day) {
        now_ = first + std::chrono::days(day);
        const AutomaticBackup status = expect_ok(run());
        ASSERT_TRUE(status.last_run && status.last_run->success) << "day " << day;
    }
    const TimePoint last = now_;
    for (const fs::path& place : {state_.backup_dir, pen_drive_}) {
        SCOPED_TRACE(place.string());
        const auto kept = archives_in(place);
        // The bound is the sum of the three rules: 7 daily, 8 weekly and 12 monthly archives. With
        // one run a day the first rule gives 7; with several a day it would give more.
        EXPECT_LE(kept.size(), 7u + 8u + 12u);
        // Every archive of the last 7 days, and none older than the 12 months.
        for (int day = 0; day < 7; ++day) {
            const std::string name = backup_archives::archive_name(last - std::chrono::days(day));
            EXPECT_TRUE(fs::exists(place / name)) << name;
        }
        // The check takes the last element as the oldest, so it relies on the archives being
        // listed newest first.
        EXPECT_GT(kept.back().time, last - std::chrono::days(366));
    }
    EXPECT_TRUE(fs::exists(look_alike));
    EXPECT_TRUE(fs::exists(pen_drive_ / "backup_vendrask_20240101.zip"));
    // One row for each run: neither the two exports nor the thinning adds any.
    EXPECT_EQ(count("backup_logs"), 365);
}

TEST_F(AutomaticBackupTest, TheStartRunsOneOnlyWhenNoArchiveIsYoungerThanADay) {
    const struct {
        const char* name;
        // The age is subtracted from now, so the negative age of the last case puts the archive 24
        // hours in the future. Such an archive must not count as recent, or a clock that was once
        // wrong would hold backups off.
        std::optional<std::chrono::hours> newest_age;  // nothing: no archive
        bool due;
    } cases[] = {
        {"no archive at all", std::nullopt, true},
        {"an archive of 23 hours ago", 23h, false},
        {"an archive of 25 hours ago", 25h, true},
        {"only an archive dated tomorrow", -24h, true},
    };
    const TimePoint now = now_;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case without archives and without the folder itself, so the first case also
        // shows that a missing folder means a backup is due.
        fs::remove_all(state_.backup_dir);
        if (c.newest_age) {
            // The run is made at a clock set back by the age, while the question below is asked
            // for the unchanged now.
            now_ = now - *c.newest_age;
            expect_ok(run());
        }
        EXPECT_EQ(automatic_backup_due(state_, now), c.due);
    }
    // An export named as a run's archive is no automatic run.
    fs::remove_all(state_.backup_dir);
    fs::create_directories(state_.backup_dir);
    // The name says one hour ago, which would put the backup off if names alone decided.
    expect_ok(export_backup_to_path(
        state_, (state_.backup_dir / backup_archives::archive_name(now - 1h)).string()));
    EXPECT_TRUE(automatic_backup_due(state_, now));
}

// The start-up's own trigger, on the system clock: the first start makes an archive in the
// background; the next start, an hour later, makes none.
TEST_F(AutomaticBackupTest, StartingTwiceInADayMakesOneArchive) {
    host::start_automatic_backup_if_due(state_);
    // The backup runs in the background, so its files and log row may be looked at only after this
    // wait.
    host::wait_for_tasks();
    const auto made = archives_in(state_.backup_dir);
    ASSERT_EQ(made.size(), 1u);
    // A second run within the same second would reuse the name, so the inode is noted to tell
    // whether the file was replaced.
    const ino_t first = inode_of(made[0].path);
    host::start_automatic_backup_if_due(state_);
    host::wait_for_tasks();
    EXPECT_EQ(inode_of(made[0].path), first);
    EXPECT_EQ(log_rows(), "auto local success");
}

TEST_F(AutomaticBackupTest, EachArchiveIsCopiedWholeIntoTheChosenFolder) {
    write_file(state_.media_dir / "corte.webp", std::string(300000, 'x'));
    choose_pen_drive();
    const AutomaticBackup status = expect_ok(run());
    ASSERT_TRUE(status.last_run);
    const backup_settings::LastRun& last = *status.last_run;
    const std::string name = backup_archives::archive_name(now_);
    EXPECT_TRUE(last.success);
    // The archive and its copy bear the same file name, each in its own folder, and the size
    // reported is that of the local archive.
    EXPECT_EQ(last.filepath, (state_.backup_dir / name).string());
    EXPECT_EQ(last.copy_path, (pen_drive_ / name).string());
    EXPECT_EQ(last.failure, std::nullopt);
    EXPECT_EQ(last.size, static_cast<int64_t>(fs::file_size(state_.backup_dir / name)));
    EXPECT_EQ(read_file(pen_drive_ / name), read_file(state_.backup_dir / name));
    EXPECT_EQ(names_in(pen_drive_), std::set<std::string>{name});  // no staging file left
    EXPECT_EQ(status.local_count, 1);
    EXPECT_EQ(status.folder_count, 1);
    EXPECT_EQ(status.folder, pen_drive_.string());
    EXPECT_FALSE(status.running);
}

// A copy that cannot be finished (here the file size limit, as a full pen drive) leaves neither
// the archive's name nor a part of it in the folder.
TEST_F(AutomaticBackupTest, ACopyIsWrittenWholeOrNotAtAll) {
    write_file(state_.media_dir / "corte.webp", std::string(1 << 20, 'x') + "fim");
    now_ = local_time(2025, 6, 18, 20);
    expect_ok(run());
    const fs::path archive = state_.backup_dir / backup_archives::archive_name(now_);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    // Half of the archive's size, so the copy gets under way and fails in the middle, not at its
    // first byte.
    small.rlim_cur = fs::file_size(archive) / 2;
    // Passing the file size limit raises SIGXFSZ, which by default ends the process. Ignored, it
    // lets the write return an error that the copy can report.
    const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for the whole process, so it covers just this call. It is lifted before the
    // first assertion, which could otherwise leave the test with the limit still set.
    const Status copied = backup_archives::copy_into(archive, pen_drive_, dir_.path());
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, old_handler);
    ASSERT_FALSE(copied.ok());
    // rfind with position 0 tests for a prefix: the folder is named in the message, and the
    // system's own reason after the colon is left open.
    EXPECT_EQ(copied.error().rfind("Não foi possível gravar a cópia na pasta de backup " +
                                       pen_drive_.string() + ": ",
                                   0),
              0u)
        << copied.error();
    EXPECT_TRUE(names_in(pen_drive_).empty());
}

// The pen drive was taken out (or its folder replaced by a file): the run still succeeds and is
// thinned locally; only the copy fails, with the reason recorded and shown.
TEST_F(AutomaticBackupTest, AMissingSecondFolderFailsTheCopyNeverTheRun) {
    choose_pen_drive();
    const struct {
        const char* name;
        std::function<void()> arrange;
        std::string failure;
    } cases[] = {
        {"folder gone", [&] { fs::remove_all(pen_drive_); },
         "A pasta de backup escolhida não foi encontrada: " + pen_drive_.string() +
             ". Verifique se o pendrive ou o disco está conectado."},
        {"a file in its place", [&] { write_file(pen_drive_, "x"); },
         "O caminho escolhido para o backup não é uma pasta: " + pen_drive_.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // An hour later, so that the second case gets an archive name of its own.
        now_ = now_.load() + 1h;
        const AutomaticBackup status = expect_ok(run());
        ASSERT_TRUE(status.last_run);
        EXPECT_TRUE(status.last_run->success);
        EXPECT_EQ(status.last_run->copy_path, std::nullopt);
        EXPECT_EQ(status.last_run->failure, c.failure);
        EXPECT_TRUE(fs::exists(state_.backup_dir / backup_archives::archive_name(now_)));
        // No count at all, unlike the 0 of a folder that is there and empty.
        EXPECT_EQ(status.folder_count, std::nullopt);
        // The reason is also read back from the record in the data folder, since it must still be
        // there after the program ends.
        EXPECT_EQ(backup_settings::last_run(dir_.path())->failure, c.failure);
        // Removes the file that the second case put there; in the first case nothing is left to
        // remove.
        fs::remove_all(pen_drive_);
    }
    EXPECT_EQ(log_rows(), "auto local success, auto local success");
}

// A run whose archive fails deletes nothing anywhere, and says why.
TEST_F(AutomaticBackupTest, AFailedRunDeletesNothing) {
    choose_pen_drive();
    now_ = local_time(2024, 1, 10);
    expect_ok(run());
    now_ = local_time(2024, 1, 11);
    expect_ok(run());
    const auto local_before = names_in(state_.backup_dir);
    const auto copies_before = names_in(pen_drive_);
    // A photo too large for an archive without ZIP64 (sparse: it takes no room).
    std::ofstream(state_.media_dir / "enorme.webp").close();
    // One byte more than 4 GiB does not fit the 32-bit size field of the classic zip format, so
    // the archive fails. This makes the failure certain without filling the disk.
    fs::resize_file(state_.media_dir / "enorme.webp", (uint64_t{4} << 30) + 1);
    now_ = local_time(2025, 6, 18);  // both earlier archives are now due for deletion
    // The call itself succeeds: a failed archive is reported inside the status, with success false
    // and no file path.
    const AutomaticBackup status = expect_ok(run());
    ASSERT_TRUE(status.last_run);
    EXPECT_FALSE(status.last_run->success);
    EXPECT_EQ(status.last_run->failure, "File too large for a zip archive without ZIP64");
    EXPECT_EQ(status.last_run->filepath, std::nullopt);
    // On this date the monthly rule reaches back to July 2024 only, so a thinning after the
    // failure would have removed both January archives.
    EXPECT_EQ(names_in(state_.backup_dir), local_before);
    EXPECT_EQ(names_in(pen_drive_), copies_before);
    EXPECT_EQ(log_rows(), "auto local success, auto local success, auto local failed");
}

TEST_F(AutomaticBackupTest, RunsNeverOverlap) {
    // Setting the flag by hand stands for a run under way, without needing one that lasts long
    // enough.
    ASSERT_TRUE(state_.backup_running.try_set());
    EXPECT_EQ(expect_error(run()), kAlreadyRunning);
    // The refused run must leave the flag set, because it belongs to the run that set it. Clearing
    // it here would let a third run start beside the first.
    EXPECT_TRUE(state_.backup_running.get());
    EXPECT_TRUE(names_in(state_.backup_dir).empty());
    state_.backup_running.clear();
    EXPECT_FALSE(expect_ok(run()).running);
    EXPECT_FALSE(state_.backup_running.get());
}

TEST_F(AutomaticBackupTest, TheSecondFolderMustBeAnotherExistingFolder) {
    // Gives the fourth case a path that exists but is a file.
    write_file(dir_.path() / "arquivo.txt", "x");
    // The last folder is the program's own backup folder with "/." at its end. As text it differs,
    // so the refusal shows that the places are compared, not the spellings.
    const struct {
        std::string folder;
        std::string refusal;
    } cases[] = {
        {"pendrive", "Escolha a pasta de backup pelo botão \"Escolher pasta\"."},
        {"", "Escolha a pasta de backup pelo botão \"Escolher pasta\"."},
        {(dir_.path() / "sumiu").string(),
         "A pasta escolhida não foi encontrada: " + (dir_.path() / "sumiu").string()},
        {(dir_.path() / "arquivo.txt").string(),
         "A pasta escolhida não foi encontrada: " + (dir_.path() / "arquivo.txt").string()},
        {(state_.backup_dir / ".").string(),
         "Esta já é a pasta de backups do programa. Escolha outra pasta, de preferência em um "
         "pendrive ou em outro disco."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(expect_error(set_automatic_backup_folder(state_, c.folder)), c.refusal);
    }
    // No refused choice may reach the disk, not even as an empty settings file.
    EXPECT_FALSE(fs::exists(dir_.path() / backup_settings::kSettingsFile));
}

// The choice lives in the settings file of the data folder, replaced whole, and outside every
// archive: restoring one changes neither it nor the last run's record.
TEST_F(AutomaticBackupTest, TheChoiceSurvivesARestore) {
    const fs::path settings_file = dir_.path() / backup_settings::kSettingsFile;
    // A key that this code does not know must survive the change of the folder, as the comparison
    // below shows.
    write_file(settings_file, R"({"other":1})");
    choose_pen_drive();
    EXPECT_EQ(nlohmann::json::parse(read_file(settings_file)),
              nlohmann::json::parse(R"({"other":1,"automatic_backup_folder":")" +
                                    pen_drive_.string() + "\"}"));
    expect_ok(run());
    const fs::path archive = state_.backup_dir / backup_archives::archive_name(now_);
    const fs::path other = dir_.path() / "outro";
    fs::create_directories(other);
    // The choice is changed after the archive was made. Had the archive carried the settings, the
    // restore would bring the pen drive back.
    expect_ok(set_automatic_backup_folder(state_, other.string()));
    const std::string settings_before = read_file(settings_file);
    const std::string record_before = read_file(dir_.path() / backup_settings::kLastRunFile);

    expect_ok(import_backup_from_path(state_, archive.string()));
    EXPECT_EQ(read_file(settings_file), settings_before);
    EXPECT_EQ(read_file(dir_.path() / backup_settings::kLastRunFile), record_before);
    EXPECT_EQ(backup_settings::second_folder(dir_.path()), other);
    for (const std::string& name : names_in(dir_.path())) {
        EXPECT_EQ(name.find(".qv-"), std::string::npos) << name;  // no staging file left
    }
}

TEST_F(AutomaticBackupTest, TheViewListsBothPlacesNewestFirst) {
    choose_pen_drive();
    now_ = local_time(2025, 6, 17, 20);
    expect_ok(run());
    // This makes the two places differ: the archive of the 18th exists only locally, and the one
    // of the 17th is then put back into the folder by hand. Hence the counts 2 and 1.
    fs::remove_all(pen_drive_);  // the pen drive out for the next run
    now_ = local_time(2025, 6, 18, 20);
    expect_ok(run());
    fs::create_directories(pen_drive_);
    fs::copy_file(state_.backup_dir / backup_archives::archive_name(local_time(2025, 6, 17, 20)),
                  pen_drive_ / backup_archives::archive_name(local_time(2025, 6, 17, 20)));
    const AutomaticBackup status = expect_ok(get_automatic_backup(state_));
    EXPECT_EQ(status.local_count, 2);
    EXPECT_EQ(status.folder_count, 1);
    std::vector<std::pair<std::string, std::string>> listed;
    for (const AutomaticArchive& archive : status.archives) {
        listed.emplace_back(archive.filename, archive.place);
        EXPECT_EQ(archive.size, static_cast<int64_t>(fs::file_size(archive.filepath)));
    }
    // Newest first across both places; for archives of the same time the local one comes before
    // its copy.
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::string>>{
                          {"backup_quirovana_20250618_200000.zip", "local"},
                          {"backup_quirovana_20250617_200000.zip", "local"},
                          {"backup_quirovana_20250617_200000.zip", "folder"}}));
    EXPECT_EQ(status.archives[0].time, run_time_text(local_time(2025, 6, 18, 20)));
}

// ---- through the command table -----------------------------------------------------------------

TEST_F(AutomaticBackupTest, ClosingTheRegisterBacksUpAndTheViewShowsIt) {
    add_user("u1", "Ana");
    call_ok("open_cash_register", R"({"openedBy":"u1","initialAmount":50})");
    call_ok("close_cash_register", R"({"closedBy":"u1"})");
    // The close command answers without waiting for the backup, so the test waits before it counts
    // archives.
    host::wait_for_tasks();
    EXPECT_EQ(archives_in(state_.backup_dir).size(), 1u);
    EXPECT_EQ(log_rows(), "auto local success");
    // A closing that fails backs nothing up.
    EXPECT_FALSE(call("close_cash_register", R"({"closedBy":"u1"})").ok);
    host::wait_for_tasks();
    EXPECT_EQ(count("backup_logs"), 1);

    EXPECT_EQ(call_error("set_automatic_backup_folder", "{}"),
              "invalid args `folder` for command `set_automatic_backup_folder`: command "
              "set_automatic_backup_folder missing required key folder");
    const nlohmann::json folder = {{"folder", pen_drive_.string()}};
    EXPECT_TRUE(call_ok("set_automatic_backup_folder", folder.dump()).is_null());
    const auto shown = call_ok("get_automatic_backup", "{}");
    EXPECT_EQ(shown["folder"], pen_drive_.string());
    EXPECT_EQ(shown["local_count"], 1);
    // The folder was chosen after the run, so it is there and empty: 0, not a missing count.
    EXPECT_EQ(shown["folder_count"], 0);
    EXPECT_EQ(shown["last_run"]["success"], true);
}

}  // namespace
