/*
 * Carries a restore across a crash by means of a small text record beside the database. serialize
 * and parse are the two halves of its format, and write_record replaces the record in one rename.
 * At start, finish_interrupted_restore reads it, tries roll_forward, and on failure marks the
 * record and turns to roll_back. Neither direction stores its progress: the steps look at which
 * staged and previous files still exist to decide whether to run.
 */
#include "commands/backup/restore_journal.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "commands/backup/backup_files.h"
#include "common/os.h"
#include "db/database_copy.h"

namespace commands {

namespace restore_journal {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "quirovana restore 1";
constexpr std::string_view kEnd = "end";
constexpr std::string_view kRollingBack = "rollback";
constexpr std::string_view kNone = "-";
constexpr size_t kRecordLimit = 16 << 20;

#ifdef QUIROVANA_FAULT_HOOKS
void (*step_hook)(int) = nullptr;
#endif

// File names of the media folder go into the record as hexadecimal, so any byte may be in them.
std::string hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// Accepts just what hex writes: an odd length, an upper-case digit or any other character gives
// nullopt. Empty text gives an empty name, which is_plain_name then refuses.
std::optional<std::string> unhex(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
    }
    return out;
}

std::string optional_name(const std::optional<std::string>& name) {
    return name ? *name : std::string(kNone);
}

// Only this program's own staging names, and file names that stay in their folder, are taken
// from a record: a damaged or foreign one cannot point anywhere else.
bool is_staging(std::string_view name) {
    return backup_files::is_staging_name(name) && name.find('/') == std::string_view::npos;
}

// A NUL is refused because the system calls take C strings and would cut the path there.
bool is_plain_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    while (!line.empty()) {
        const size_t space = line.find(' ');
        out.push_back(line.substr(0, space));
        if (space == std::string_view::npos) break;
        line.remove_prefix(space + 1);
    }
    return out;
}

// The outer optional is empty for a malformed word; the inner one is empty for "-", meaning that
// nothing was there before.
std::optional<std::optional<std::string>> optional_staging(std::string_view word) {
    if (word == kNone) return std::optional<std::string>();
    if (!is_staging(word)) return std::nullopt;
    return std::optional<std::string>(std::string(word));
}

// All or nothing: one unexpected line discards the whole record, so a partly understood journal is
// not acted on.
std::optional<Journal> parse(std::string_view text) {
    Journal journal;
    bool ended = false;
    bool first = true;
    while (!text.empty()) {
        const size_t newline = text.find('\n');
        if (newline == std::string_view::npos) return std::nullopt;  // a torn record
        const std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline + 1);
        if (ended) return std::nullopt;
        if (first) {
            if (line != kHeader) return std::nullopt;
            first = false;
            continue;
        }
        if (line == kEnd) {
            ended = true;
            continue;
        }
        if (line == kRollingBack) {
            journal.rolling_back = true;
            continue;
        }
        const std::vector<std::string_view> w = words(line);
        if (w.size() == 3 && w[0] == "database" && !journal.database && is_staging(w[1])) {
            const auto previous = optional_staging(w[2]);
            if (!previous) return std::nullopt;
            journal.database = DatabaseStep{std::string(w[1]), *previous};
        } else if (w.size() == 4 && w[0] == "media" && is_staging(w[1])) {
            const auto previous = optional_staging(w[2]);
            const auto destination = unhex(w[3]);
            if (!previous || !destination || !is_plain_name(*destination)) return std::nullopt;
            journal.media.push_back(MediaStep{std::string(w[1]), *previous, *destination});
        } else {
            return std::nullopt;
        }
    }
    // Catches a record cut exactly between two lines, and an empty one.
    if (!ended) return std::nullopt;
    return journal;
}

// Staged and previous names go in as they are, so they must hold no space or line break, or parse
// would split them. A photo "a.jpg" that replaces nothing ends its line with "- 612e6a7067".
std::string serialize(const Journal& journal) {
    std::string text = std::string(kHeader) + "\n";
    if (journal.database) {
        text += "database " + journal.database->staged + " " +
                optional_name(journal.database->previous) + "\n";
    }
    for (const MediaStep& step : journal.media) {
        text += "media " + step.staged + " " + optional_name(step.previous) + " " +
                hex(step.destination) + "\n";
    }
    if (journal.rolling_back) text += std::string(kRollingBack) + "\n";
    return text + std::string(kEnd) + "\n";
}

// A dangling symbolic link counts as present, since the link itself is examined; a path that
// cannot be examined counts as absent.
bool is_here(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

Status rename_file(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return Error{os::error_text(errno)};
    return ok_status();
}

// Replaces the last extension: both "shop.db" and "shop.sqlite" give "shop.db.bak".
fs::path bak_path_of(const fs::path& db_path) {
    return fs::path(db_path).replace_extension("db.bak");
}

}  // namespace

fs::path record_path(const fs::path& db_path) {
    return fs::path(db_path.string() + ".restore");
}

Status write_record(const fs::path& db_path, const Journal& journal) {
    QV_TRY_ASSIGN(backup_files::StagingFile file,
                  backup_files::StagingFile::create_beside(record_path(db_path)));
    const std::string text = serialize(journal);
    // The content is flushed before the rename, so a crash leaves the former record or the new
    // one, not a name with missing content behind it.
    QV_TRY(os::write_all(file.fd(), text.data(), text.size()));
    QV_TRY(file.sync_and_close());
    QV_TRY(file.rename_to(record_path(db_path)));
    backup_files::sync_folder(backup_files::folder_of(db_path));
    return ok_status();
}

void remove_record(const fs::path& db_path) {
    ::unlink(record_path(db_path).c_str());
    // Unflushed, the removal could be lost in a power cut, and the next start would act on the
    // finished restore again.
    backup_files::sync_folder(backup_files::folder_of(db_path));
}

Status put_database(const fs::path& source, const fs::path& db_path) {
    if (is_here(db_path)) {
        QV_TRY_ASSIGN(const db::LiveWrite written, db::write_into_live_database(source, db_path));
        if (written == db::LiveWrite::written) return ok_status();
    }
    // No connection can be using a file SQLite cannot read; its journals must not be played into
    // the new one.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        ::unlink((db_path.string() + suffix).c_str());
    }
    QV_TRY(rename_file(source, db_path));
    backup_files::sync_folder(backup_files::folder_of(db_path));
    return ok_status();
}

// The previous database gives up its staging name only after the steps that can fail, because
// roll_back needs to find it there.
Status roll_forward(const Journal& journal, const fs::path& db_path, const fs::path& media_dir) {
    const fs::path folder = backup_files::folder_of(db_path);
    // Steps 0 and 1 surround the writing of the record, outside this function. With two photos
    // this reports 2 for the database, 3 and 4 for the photos and 5 for the .bak copy, skipped
    // steps included.
    int step = 1;
    // A swapped-in file is gone, so a rerun skips this step; one written through SQLite is still
    // there, and the copy is simply repeated.
    if (journal.database && is_here(folder / journal.database->staged)) {
        QV_TRY(put_database(folder / journal.database->staged, db_path));
    }
    reached_step(++step);
    for (const MediaStep& photo : journal.media) {
        if (is_here(media_dir / photo.staged)) {
            QV_TRY(rename_file(media_dir / photo.staged, media_dir / photo.destination));
        }
        reached_step(++step);
    }
    if (!journal.media.empty()) backup_files::sync_folder(media_dir);
    // A courtesy copy: a failure here leaves the restore whole.
    if (journal.database && journal.database->previous &&
        is_here(folder / *journal.database->previous)) {
        (void)rename_file(folder / *journal.database->previous, bak_path_of(db_path));
    }
    reached_step(++step);
    return ok_status();
}

void roll_back(const Journal& journal, const fs::path& db_path, const fs::path& media_dir) {
    for (const MediaStep& photo : journal.media) {
        const fs::path destination = media_dir / photo.destination;
        // If the photo never went live, both names may still be links to one file; rename then
        // does nothing and reports success. Without a previous file, a staged one still in place
        // shows that the destination was not written, so it is left alone.
        if (photo.previous && is_here(media_dir / *photo.previous)) {
            (void)rename_file(media_dir / *photo.previous, destination);
        } else if (!photo.previous && !is_here(media_dir / photo.staged)) {
            ::unlink(destination.c_str());  // it had no file before the restore
        }
    }
    if (!journal.media.empty()) backup_files::sync_folder(media_dir);
    if (!journal.database) return;
    const fs::path folder = backup_files::folder_of(db_path);
    if (journal.database->previous) {
        if (is_here(folder / *journal.database->previous)) {
            (void)put_database(folder / *journal.database->previous, db_path);
        }
    } else if (!is_here(folder / journal.database->staged)) {
        ::unlink(db_path.c_str());  // there was no database before the restore
        backup_files::sync_folder(folder);
    }
}

void finish_interrupted_restore(const fs::path& db_path, const fs::path& media_dir) {
    const fs::path record = record_path(db_path);
    if (!is_here(record)) return;
    const auto bytes = backup_files::read_whole_file(record);
    if (bytes.ok() && bytes->size() <= kRecordLimit) {
        auto journal =
            parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        // A record already marked skips roll_forward, which would otherwise put new files over the
        // old ones just restored.
        if (journal && (journal->rolling_back || !roll_forward(*journal, db_path, media_dir).ok())) {
            // Recorded before anything is undone, so that a second interruption resumes the
            // rollback. Should the write fail, the rollback goes ahead anyway.
            journal->rolling_back = true;
            (void)write_record(db_path, *journal);
            roll_back(*journal, db_path, media_dir);
        }
    }
    // Also reached for a record that is unreadable, too large or malformed, which is dropped with
    // the database and photos untouched.
    remove_record(db_path);
}

void reached_step([[maybe_unused]] int step) {
#ifdef QUIROVANA_FAULT_HOOKS
    if (step_hook != nullptr) step_hook(step);
#endif
}

#ifdef QUIROVANA_FAULT_HOOKS
void set_step_hook(void (*hook)(int step)) {
    step_hook = hook;
}
#endif

}  // namespace restore_journal

}  // namespace commands
