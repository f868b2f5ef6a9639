// File work shared by the backup commands: staging files that become real files only by a
// rename, whole-file reads of regular files, and the flushes that make renames last.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/os.h"
#include "common/result.h"

namespace commands {

namespace backup_files {

// Where an archive holds the photos: each under this folder, by its stored file name.
inline constexpr const char* kMediaPrefix = "medias/";

// "Something exists there" as far as the file system can tell (symbolic links followed).
bool something_exists(const std::filesystem::path& path);

std::filesystem::path folder_of(const std::filesystem::path& path);

// Flushes a folder's entries (a rename within it) to disk; best effort.
void sync_folder(const std::filesystem::path& folder);

// Flushes every file of the file systems holding `folders` in one pass; the error is the
// system's message. One flush per file system costs what the written bytes cost, where one
// fsync per file costs a journal commit each.
Status sync_file_systems(const std::vector<std::filesystem::path>& folders);

// Whether a file name is one of this program's staging files (".qv-" ... ".part"), or a journal
// that SQLite keeps beside one (its name and "-journal", "-wal" or "-shm").
bool is_staging_name(std::string_view name);

// Removes the staging files that an interrupted export or restore left directly in `folder`.
void remove_staging_leftovers(const std::filesystem::path& folder);

// Removes the staging files that the records in `record_folder` name (an export's, beside the
// chosen target, anywhere), and the records.
void remove_recorded_staging_files(const std::filesystem::path& record_folder);

// A new file beside its final path, removed unless it is renamed into place. Created exclusively
// and never through a symbolic link.
class StagingFile {
  public:
    StagingFile() = default;
    StagingFile(StagingFile&& other) noexcept;
    StagingFile& operator=(StagingFile&& other) noexcept;
    ~StagingFile();

    // The error is the system's message. With a `record_folder`, a record naming the new file is
    // written there first and lives as long as the file, so that the start-up step removes the
    // file if the program dies before it is renamed into place or removed.
    static Result<StagingFile> create_beside(const std::filesystem::path& final_path,
                                             const std::filesystem::path& record_folder = {});

    // A second name for the file (or link) at `existing`, beside it, which keeps its bytes while
    // a new file takes `existing`'s place; the error is the system's message.
    static Result<StagingFile> link_beside(const std::filesystem::path& existing);

    int fd() const { return fd_.get(); }
    const std::filesystem::path& path() const { return path_; }

    // Flushes the data to disk and closes the file.
    Status sync_and_close();
    // Closes the file; its data reaches the disk with a later sync_file_systems.
    Status close();

    // Replaces `final_path` (never following a link there) with this file.
    Status rename_to(const std::filesystem::path& final_path);

  private:
    void discard();

    std::filesystem::path path_;
    std::filesystem::path record_;
    os::UniqueFd fd_;
};

// Reads a regular file whole, without following a link and without waiting on anything that is
// not a regular file; the error is the system's message (or the writer's for a huge file).
Result<std::vector<uint8_t>> read_whole_file(const std::filesystem::path& path);

}  // namespace backup_files

}  // namespace commands
