#pragma once
// Every file a program of ours writes goes through here, so each is there whole or not at all.
// A regular file (or a new one) is written under a temporary name of its own in the same folder,
// ".NAME.vortelix-XXXXXX", and renamed over NAME once every byte is on the disk; the temporary
// goes on any failure. A symbolic link keeps pointing where it did and the file it names is
// replaced (a dangling one makes the file it names). A device, FIFO or socket is written into
// as it is, never replaced. A folder is refused.
#include <cstddef>
#include <string>

// Why an output could not be written, in the system's words (strerror) or ours ("is a folder");
// the caller adds the path it was asked for.
struct OutputResult {
    bool ok = true;
    int error = 0; // the errno behind reason
    std::string reason;
    explicit operator bool() const { return ok; }
};

class OutputFile {
  public:
    OutputFile() = default;
    // Discards what was written unless it was committed.
    ~OutputFile();
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens path for writing under the rule above. Blocks on a FIFO until it has a reader, as
    // any writer would. At this process's first temporary in a folder, the ones a killed run of
    // ours left there go (see removeStaleTemporaries).
    OutputResult open(const std::string& path);
    bool isOpen() const { return fd_ >= 0; }
    // The descriptor the bytes go to; -1 when not open.
    int fd() const { return fd_; }
    // True when the bytes go to a temporary that commit renames into place; false for a device,
    // FIFO or socket written into directly.
    bool replaces() const { return !temporary_.empty(); }
    // The file that is replaced or written into, its symbolic links followed.
    const std::string& target() const { return target_; }
    // All count bytes, or the reason they could not all be written.
    OutputResult write(const void* bytes, std::size_t count);
    // Flushes the bytes to the disk and puts the file in place (and flushes its folder); on
    // failure the temporary goes and the old file stays. Closes the file either way.
    OutputResult commit();
    // Closes without putting anything in place: the temporary goes, the old file stays.
    void discard();
    // Puts the file in place now, from signal context (a halt that ends the process at once):
    // only async-signal-safe calls, no errors reported, the descriptor left open.
    void placeFromSignal() const;

  private:
    int fd_ = -1;
    int signalSlot_ = -1;
    std::string target_;
    std::string temporary_;
};

// path written whole under the rule, as one OutputFile.
OutputResult writeOutputFile(const std::string& path, const void* bytes, std::size_t count);

// The folder path is in: "/" for a name at the root, "." for a name with no folder.
std::string folderOf(const std::string& path);

// The temporary name pattern for a file named name ("song.wav" -> ".song.wav.vortelix-XXXXXX"),
// cut so the whole fits a file name.
std::string outputTemporaryPattern(const std::string& name);
// True for a name outputTemporaryPattern's pattern makes.
bool isOutputTemporaryName(const std::string& name);
// Removes the temporaries in folder that a run killed before it could clean up left: a regular
// file of our pattern, owned by this user, last changed before this process started. Nothing
// else is touched; nothing at all when the start of this process cannot be told, nor in
// WebAssembly, where no run's lock on a temporary can be seen.
void removeStaleTemporaries(const std::string& folder);
