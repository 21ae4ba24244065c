#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/system/background_writes.h"
#include "platform/system/clock.h"
#include "platform/system/codepage.h"
#include "platform/system/dynamic_library.h"
#include "platform/system/end_signals.h"
#include "platform/system/file_calls.h"
#include "platform/system/files.h"
#include "platform/system/program_exit.h"
#include "platform/system/streamed_file.h"

namespace {

constexpr uint64_t kAnySize = 1 << 20;

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zent-files-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        previous_ = std::filesystem::current_path();
        ASSERT_TRUE(platform::EnterGameFolder(folder_));
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }
    void Write(const std::string& utf8Name, const std::string& bytes) {
        std::filesystem::path full = std::filesystem::path(folder_) / utf8Name;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << bytes;
    }

    std::string folder_;
    std::filesystem::path previous_;
};

// The two ways the engine writes a file whole. The streamed writer is given pieces of the size
// at which it hands them to the system, and goes on after a failed piece as a caller that
// checks only the commit does.
using Writer = bool (*)(std::string_view name, std::string_view bytes);

bool WriteAtomic(std::string_view name, std::string_view bytes) { return platform::WriteFileAtomic(name, bytes); }

bool WriteStreamed(std::string_view name, std::string_view bytes) {
    constexpr size_t kPiece = 65536;
    platform::StreamedFileWriter writer;
    if (!writer.Open(name)) return false;
    for (size_t at = 0; at < bytes.size(); at += kPiece) writer.Write(bytes.substr(at, kPiece));
    return writer.Commit();
}

TEST_F(FilesTest, NamesMatchWhateverTheirCaseAndSeparator) {
    Write("Data/Sub/Image.BMP", "x");
    Write("画像/ファイル.txt", "y");
    const char* found[] = {"data\\sub\\image.bmp", "DATA/SUB/IMAGE.bmp", "Data\\Sub/Image.BMP"};
    for (const char* name : found) {
        EXPECT_TRUE(platform::FileExists(name)) << name;
        EXPECT_EQ(platform::ReadWholeFile(name, kAnySize).value_or(""), "x") << name;
    }
    EXPECT_EQ(platform::ReadWholeFile(platform::Utf8ToCp932("画像\\ファイル.TXT"), kAnySize).value_or(""), "y");
    EXPECT_FALSE(platform::FileExists("data\\sub"));
    EXPECT_TRUE(platform::FolderExists("data\\sub"));
    EXPECT_FALSE(platform::FileExists("data\\other\\image.bmp"));
    EXPECT_EQ(platform::FileSize("DATA\\SUB\\IMAGE.BMP"), 1);
    EXPECT_EQ(platform::FileSize("missing"), 0);
    // A leading backslash does not leave the game's folder: only a leading '/' names a path
    // from the root.
    EXPECT_EQ(platform::ReadWholeFile("\\data\\sub\\image.bmp", kAnySize).value_or(""), "x");
    EXPECT_FALSE(platform::ReadWholeFile("\\etc\\passwd", kAnySize));
    EXPECT_TRUE(platform::ReadWholeFile("/etc/passwd", kAnySize));
}

TEST_F(FilesTest, WritingReplacesTheFileThatMatchesCaseBlind) {
    Write("Save/Slot1.dat", "old");
    ASSERT_TRUE(platform::WriteFileAtomic("save\\slot1.dat", "new"));
    EXPECT_EQ(platform::ReadWholeFile("Save/Slot1.dat", kAnySize).value_or(""), "new");
    // No second file and no temporary file are left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_ + "/Save"), {}), 1);
}

// A temporary file is made afresh: never over a file that is there, never through a link.
TEST_F(FilesTest, ANewTemporaryFileNeverReplacesOrFollowsWhatIsThere) {
    const std::string name = platform::NewTemporaryFileName("entry.csv");
    EXPECT_NE(platform::NewTemporaryFileName("entry.csv"), name);
    ASSERT_TRUE(platform::WriteNewTemporaryFile(name, "1"));
    EXPECT_EQ(platform::ReadWholeFile(name, kAnySize).value_or(""), "1");
    EXPECT_FALSE(platform::WriteNewTemporaryFile(name, "2"));
    EXPECT_EQ(platform::ReadWholeFile(name, kAnySize).value_or(""), "1");
    EXPECT_TRUE(platform::RemoveFile(name));

    const std::string linked = platform::NewTemporaryFileName("linked.csv");
    Write("target.txt", "theirs");
    std::filesystem::create_symlink(folder_ + "/target.txt", platform::Cp932ToUtf8(linked));
    EXPECT_FALSE(platform::WriteNewTemporaryFile(linked, "mine"));
    EXPECT_EQ(platform::ReadWholeFile("target.txt", kAnySize).value_or(""), "theirs");
    std::filesystem::remove(platform::Cp932ToUtf8(linked));
}

TEST_F(FilesTest, NewFoldersAndFilesKeepTheirGivenNames) {
    ASSERT_TRUE(platform::CreateFolders("out\\Deep"));
    FILE* f = platform::OpenFile("OUT\\deep\\New.txt", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/out/Deep/New.txt"));
}

// Opening for writing never writes through a link at the name; opening for an outside library
// takes the on-disk path the engine found, or a name as a script wrote it, and only a regular file.
TEST_F(FilesTest, OpenedFilesAreRegularFilesAndNeverWrittenThroughALink) {
    Write("outside/theirs.txt", "theirs");
    std::filesystem::create_symlink(folder_ + "/outside/theirs.txt", folder_ + "/linked.txt");
    for (const char* mode : {"wb", "ab", "w+b"}) {
        EXPECT_EQ(platform::OpenFile("linked.txt", mode), nullptr) << mode;
        EXPECT_EQ(platform::ReadWholeFile("outside/theirs.txt", kAnySize).value_or(""), "theirs") << mode;
    }
    Write("音/曲.ogg", "ogg");
    ASSERT_EQ(::mkfifo((folder_ + "/fifo.ogg").c_str(), 0600), 0);
    const std::pair<std::string, bool> paths[] = {{folder_ + "/音/曲.ogg", true},
                                                  {platform::Utf8ToCp932("音\\曲.OGG"), true},
                                                  {folder_ + "/fifo.ogg", false},
                                                  {"FIFO.ogg", false}};
    for (const auto& [path, opens] : paths) {
        FILE* file = platform::OpenFileAtPathOrName(path.c_str());
        EXPECT_EQ(file != nullptr, opens) << path;
        if (file) std::fclose(file);
    }
}

void SetFolderTime(const std::string& folder, time_t when) {
    const timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

// Puts the folder's time well in the past, another time at each call: a folder made under the
// inode of one removed before must not look unchanged.
time_t AgeFolder(const std::string& folder) {
    static time_t age = 3600;
    const time_t when = std::time(nullptr) - ++age;
    SetFolderTime(folder, when);
    return when;
}

void Touch(const std::string& path) { std::ofstream(path) << ""; }

bool WriteAppended(std::string_view name, std::string_view bytes) { return platform::AppendToFile(name, bytes); }

bool WriteOpened(std::string_view name, std::string_view bytes) {
    FILE* file = platform::OpenFile(name, "wb");
    if (!file) return false;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    return std::fclose(file) == 0;
}

bool MadeAsFolder(std::string_view name, std::string_view) { return platform::CreateFolders(name); }

// A name looked for in vain is found once the engine has made it, in whatever case it is then
// asked for, also where the folder's time stands still (a file system that keeps no such time,
// or a change within the same tick of its clock).
TEST_F(FilesTest, ANameTheEngineMakesIsFoundAtOnce) {
    const std::pair<const char*, Writer> writers[] = {
        {"written whole", WriteAtomic}, {"streamed", WriteStreamed}, {"opened for writing", WriteOpened},
        {"appended to", WriteAppended}, {"made as a folder", MadeAsFolder},
    };
    for (const auto& [how, write] : writers) {
        SCOPED_TRACE(how);
        const std::string sub = folder_ + "/" + how;
        std::filesystem::create_directory(sub);
        const time_t before = AgeFolder(sub);
        const std::string asked = std::string(how) + "\\MADE.TXT";
        ASSERT_FALSE(platform::FindPath(asked));
        ASSERT_TRUE(write(std::string(how) + "\\made.txt", "x"));
        SetFolderTime(sub, before);
        EXPECT_EQ(platform::FindPath(asked).value_or(""), std::string(how) + "/made.txt");
    }
}

// What another program changes is seen as well: by the folder's time, and by a name that is
// gone where the folder's time looks unmoved (a change within one tick of its clock).
TEST_F(FilesTest, ANameAnotherProgramChangesIsSeen) {
    Write("moved/other.txt", "");
    AgeFolder(folder_ + "/moved");
    ASSERT_FALSE(platform::FindPath("MOVED\\NEW.TXT"));
    Touch(folder_ + "/moved/new.txt");
    EXPECT_EQ(platform::FindPath("MOVED\\NEW.TXT").value_or(""), "moved/new.txt");

    Write("gone/old.txt", "");
    const time_t before = AgeFolder(folder_ + "/gone");
    ASSERT_TRUE(platform::FindPath("GONE\\OLD.TXT"));
    std::filesystem::remove(folder_ + "/gone/old.txt");
    Touch(folder_ + "/gone/Old.txt");
    SetFolderTime(folder_ + "/gone", before);
    EXPECT_EQ(platform::FindPath("GONE\\OLD.TXT").value_or(""), "gone/Old.txt");
}

// Lookups come from the writer thread and the plug-ins' workers as well as the main thread: all
// find every name while the folder changes under them.
TEST_F(FilesTest, LookupsFromSeveralThreadsFindEveryName) {
    constexpr int kNames = 50;
    for (int i = 0; i < kNames; ++i) Write("many/name" + std::to_string(i) + ".dat", "x");
    std::atomic<int> missed = 0;
    std::vector<std::thread> lookers;
    for (int t = 0; t < 4; ++t)
        lookers.emplace_back([&] {
            for (int round = 0; round < 20; ++round)
                for (int i = 0; i < kNames; ++i)
                    if (!platform::FileExists("MANY\\NAME" + std::to_string(i) + ".DAT")) ++missed;
        });
    for (int i = 0; i < kNames; ++i) ASSERT_TRUE(platform::WriteFileAtomic("many\\new" + std::to_string(i) + ".dat", "y"));
    for (std::thread& looker : lookers) looker.join();
    EXPECT_EQ(missed, 0);
}

// Files handed to the writer thread are on disk once the wait returns, the last bytes given
// for a name standing; a write that cannot land does not hold the others up, and is given to
// whoever asks, once.
TEST_F(FilesTest, FilesWrittenLaterLandInTheOrderGiven) {
    platform::WriteFileLater("Later.txt", "1");
    platform::WriteFileLater("missing\\later.txt", "3");
    platform::WriteFileLater("later.txt", "2");
    platform::WaitForFileWrites();
    EXPECT_FALSE(platform::FileWritesPending());
    EXPECT_EQ(platform::ReadWholeFile("LATER.TXT", kAnySize).value_or(""), "2");
    EXPECT_FALSE(platform::FindPath("missing"));
    EXPECT_EQ(platform::TakeFailedFileWrites(), std::vector<std::string>{"missing\\later.txt"});
    EXPECT_TRUE(platform::TakeFailedFileWrites().empty());
}

// A game's or a save's name may hold what is not a file: reading takes it as missing, at once
// (a FIFO with no writer would otherwise block the open forever, /dev/zero never ends).
TEST_F(FilesTest, ReadingTakesOnlyRegularFiles) {
    ASSERT_EQ(::mkfifo((folder_ + "/fifo.dat").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder_ + "/zero.dat");
    std::filesystem::create_directory(folder_ + "/folder.dat");
    Write("real.dat", "real");
    std::filesystem::create_symlink(folder_ + "/real.dat", folder_ + "/link.dat");
    for (const char* name : {"fifo.dat", "zero.dat", "folder.dat"}) {
        EXPECT_FALSE(platform::ReadWholeFile(name, kAnySize)) << name;
        EXPECT_EQ(platform::OpenFile(name, "rb"), nullptr) << name;
        EXPECT_FALSE(platform::ReadRegularFile(name, kAnySize).tooLarge) << name;
    }
    // A link to a regular file is that file.
    EXPECT_EQ(platform::ReadWholeFile("link.dat", kAnySize).value_or(""), "real");
}

TEST_F(FilesTest, AFileOverItsFormatsBoundIsNotRead) {
    Write("ten.dat", "0123456789");
    EXPECT_EQ(platform::ReadWholeFile("ten.dat", 10).value_or(""), "0123456789");
    const platform::FileRead over = platform::ReadRegularFile("ten.dat", 9);
    EXPECT_FALSE(over.bytes);
    EXPECT_TRUE(over.tooLarge);
    // A sparse file claims its size at no cost to whoever made it: the bound holds before
    // anything is read.
    std::filesystem::resize_file(folder_ + "/ten.dat", uint64_t{1} << 40);
    EXPECT_TRUE(platform::ReadRegularFile("ten.dat", kAnySize).tooLarge);
}

// The temporary name of the file at `folder`/`leaf` that this process writes, which anyone can
// work out.
std::string TemporaryNameOf(const std::string& folder, const std::string& leaf) {
    return folder + "/." + leaf + ".zent-" + std::to_string(::getpid()) + ".part";
}

// A link planted at the temporary name must neither be written through nor end up in the
// file's place.
TEST_F(FilesTest, WritersNeverFollowALinkAtTheirTemporaryName) {
    const std::pair<const char*, Writer> writers[] = {{"atomic.dat", WriteAtomic}, {"streamed.csv", WriteStreamed}};
    Write("outside/theirs.txt", "theirs");
    for (const auto& [name, write] : writers) {
        const std::string planted = TemporaryNameOf(folder_, name);
        std::filesystem::create_symlink(folder_ + "/outside/theirs.txt", planted);
        EXPECT_TRUE(write(name, "mine")) << name;
        EXPECT_EQ(platform::ReadWholeFile("outside/theirs.txt", kAnySize).value_or(""), "theirs") << name;
        EXPECT_FALSE(std::filesystem::is_symlink(folder_ + "/" + name)) << name;
        EXPECT_EQ(platform::ReadWholeFile(name, kAnySize).value_or(""), "mine") << name;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(planted))) << name;
    }
}

// The system calls under the writers while a test makes the disk fail: each is recorded and
// passed on to the system, except the one the fault names.
enum class Call { Open, Write, Fsync, Close, Rename, Unlink, MakeFolder, Kinds };

struct Fault {
    Call call = Call::Kinds;  // Kinds: nothing fails
    int nth = 0;              // counted from 1 among the calls of its kind
    int error = 0;
    bool shortWrites = false;  // the writes before it take only half of what they are given
};

// What a call worked on: the file or folder of its descriptor (0 for a call by name).
struct Recorded {
    Call call;
    ino_t inode;
    bool operator==(const Recorded&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Recorded& recorded) {
    static constexpr const char* kNames[] = {"open", "write", "fsync", "close", "rename", "unlink", "mkdir"};
    return out << kNames[static_cast<size_t>(recorded.call)] << " #" << recorded.inode;
}

// A stranger's step taken just before the first call of one kind: a race no test could time.
struct Interference {
    Call before = Call::Kinds;  // Kinds: no stranger
    std::function<void()> act;
};

struct FakeDisk {
    Fault fault;
    Interference stranger;
    std::array<int, static_cast<size_t>(Call::Kinds)> made{};
    std::vector<Recorded> calls;
};

FakeDisk& Disk() {
    static FakeDisk disk;
    return disk;
}

ino_t InodeOf(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}

ino_t InodeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Records the call; true when it is the one to fail, with errno set as the fault says.
bool Fails(Call call, int fd = -1) {
    FakeDisk& disk = Disk();
    disk.calls.push_back({call, fd >= 0 ? InodeOf(fd) : 0});
    const int nth = ++disk.made[static_cast<size_t>(call)];
    if (disk.stranger.before == call && nth == 1) disk.stranger.act();
    if (disk.fault.call != call || disk.fault.nth != nth) return false;
    errno = disk.fault.error;
    return true;
}

const platform::FileCalls& System() { return platform::SystemFileCalls(); }

const platform::FileCalls kFakeCalls = {
    .openAt =
        [](int folderFd, const char* name, int flags, mode_t mode) {
            if (Fails(Call::Open)) return -1;
            const int fd = System().openAt(folderFd, name, flags, mode);
            Disk().calls.back().inode = fd >= 0 ? InodeOf(fd) : 0;
            return fd;
        },
    // A write fault without an error takes nothing instead of failing.
    .write = [](int fd, const void* bytes, size_t size) -> ssize_t {
        if (Fails(Call::Write, fd)) return Disk().fault.error == 0 ? 0 : -1;
        return System().write(fd, bytes, Disk().fault.shortWrites ? (size + 1) / 2 : size);
    },
    .fsync = [](int fd) { return Fails(Call::Fsync, fd) ? -1 : System().fsync(fd); },
    // A close that reports an error has still released the descriptor.
    .close =
        [](int fd) {
            const bool fails = Fails(Call::Close, fd);
            const int error = errno;
            const int closed = System().close(fd);
            if (!fails) return closed;
            errno = error;
            return -1;
        },
    .renameAt = [](int fromFd, const char* from, int toFd, const char* to) {
        return Fails(Call::Rename) ? -1 : System().renameAt(fromFd, from, toFd, to);
    },
    .unlinkAt = [](int folderFd, const char* name, int flags) {
        return Fails(Call::Unlink) ? -1 : System().unlinkAt(folderFd, name, flags);
    },
    .mkdirAt = [](int folderFd, const char* name, mode_t mode) {
        return Fails(Call::MakeFolder) ? -1 : System().mkdirAt(folderFd, name, mode);
    },
};

// The fake calls under the writers for its lifetime, failing as `fault` says.
class FakeDiskInPlace {
public:
    explicit FakeDiskInPlace(const Fault& fault, Interference stranger = {}) {
        Disk() = {};
        Disk().fault = fault;
        Disk().stranger = std::move(stranger);
    }

private:
    platform::FileCallsOverride override_{kFakeCalls};
};

// Bytes that no fault could leave in place by chance: every value, in more pieces than one.
std::string PatternBytes(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + seed) & 0xFF);
    return bytes;
}

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

struct FailingWrite {
    const char* what;
    Writer write;
    Fault fault;
    bool saved;  // the fault came once the new file was in place
};

// A save the disk fails leaves the previous one byte for byte and reports the failure; the
// temporary file is gone either way.
TEST_F(FilesTest, AWriteTheDiskFailsLeavesThePreviousFileWhole) {
    const FailingWrite cases[] = {
        {"a short write, then a full disk", WriteAtomic, {Call::Write, 2, ENOSPC, true}, false},
        {"a short streamed write, then a full disk", WriteStreamed, {Call::Write, 2, ENOSPC, true}, false},
        {"a full disk on the third streamed write", WriteStreamed, {Call::Write, 3, ENOSPC}, false},
        {"the temporary file cannot be made", WriteAtomic, {Call::Open, 1, EACCES}, false},
        {"the file's sync fails", WriteAtomic, {Call::Fsync, 1, EIO}, false},
        {"the streamed file's sync fails", WriteStreamed, {Call::Fsync, 1, EIO}, false},
        {"closing the file reports a lost write", WriteAtomic, {Call::Close, 1, EIO}, false},
        {"the rename fails", WriteAtomic, {Call::Rename, 1, EIO}, false},
        {"the streamed file's rename fails", WriteStreamed, {Call::Rename, 1, EXDEV}, false},
        // Past the rename the new file is in place: only the folder's own sync is lost.
        {"the folder cannot be opened to sync", WriteAtomic, {Call::Open, 2, EACCES}, true},
        {"the folder's sync fails", WriteAtomic, {Call::Fsync, 2, EIO}, true},
        {"the streamed file's folder refuses a sync", WriteStreamed, {Call::Fsync, 2, EINVAL}, true},
    };
    const std::string previous = PatternBytes(100000, 1);
    const std::string next = PatternBytes(5 * 65536, 2);
    for (const FailingWrite& c : cases) {
        Write("Save/slot1.dat", previous);
        bool written = false;
        {
            FakeDiskInPlace disk(c.fault);
            written = c.write("save\\SLOT1.dat", next);
            EXPECT_GE(Disk().made[static_cast<size_t>(c.fault.call)], c.fault.nth) << c.what << ": never failed";
        }
        EXPECT_EQ(written, c.saved) << c.what;
        EXPECT_TRUE(platform::ReadWholeFile("Save/slot1.dat", kAnySize) == (c.saved ? next : previous)) << c.what;
        EXPECT_EQ(NamesIn(folder_ + "/Save"), std::vector<std::string>{"slot1.dat"}) << c.what;
    }
}

// A write a signal interrupts, or one that takes nothing this time, is made again: the save goes
// through whole.
TEST_F(FilesTest, AnInterruptedOrEmptyWriteIsMadeAgain) {
    const std::pair<const char*, Fault> faults[] = {{"interrupted by a signal", {Call::Write, 2, EINTR}},
                                                    {"took nothing", {Call::Write, 2, 0}}};
    const std::pair<const char*, Writer> writers[] = {{"atomic", WriteAtomic}, {"streamed", WriteStreamed}};
    const std::string next = PatternBytes(3 * 65536, 3);
    for (const auto& [fault, failure] : faults) {
        for (const auto& [what, write] : writers) {
            Write("Save/slot1.dat", "old");
            {
                FakeDiskInPlace disk({failure.call, failure.nth, failure.error, true});
                EXPECT_TRUE(write("save\\slot1.dat", next)) << what << ", " << fault;
                EXPECT_GE(Disk().made[static_cast<size_t>(Call::Write)], 2) << what << ", " << fault << ": never failed";
            }
            EXPECT_TRUE(platform::ReadWholeFile("Save/slot1.dat", kAnySize) == next) << what << ", " << fault;
        }
    }
}

// The file reaches the disk before it takes the previous one's name, and the folder holding
// that name right after, so a power loss finds one save or the other whole.
TEST_F(FilesTest, ASavedFileIsSyncedBeforeItsRenameAndItsFolderAfter) {
    const std::pair<const char*, Writer> writers[] = {{"atomic", WriteAtomic}, {"streamed", WriteStreamed}};
    for (const auto& [what, write] : writers) {
        Write("Save/slot1.dat", "old");
        {
            FakeDiskInPlace disk({});
            ASSERT_TRUE(write("save\\slot1.dat", "new")) << what;
        }
        const std::vector<Recorded>& calls = Disk().calls;
        const auto rename = std::find(calls.begin(), calls.end(), Recorded{Call::Rename, 0});
        ASSERT_NE(rename, calls.end()) << what;
        const Recorded fileSync{Call::Fsync, InodeOf(folder_ + "/Save/slot1.dat")};
        EXPECT_NE(std::find(calls.begin(), rename, fileSync), rename) << what;
        const ino_t folder = InodeOf(folder_ + "/Save");
        const std::vector<Recorded> folderSync = {{Call::Open, folder}, {Call::Fsync, folder}, {Call::Close, folder}};
        EXPECT_EQ(std::vector<Recorded>(rename + 1, calls.end()), folderSync) << what;
    }
}

// What a stranger puts at the temporary name, which anyone can work out.
enum class Planted { LinkOut, HardLinkOut, OwnFile };

struct RaceAtTheTemporaryName {
    const char* what;
    Call before;  // Open: between clearing the name and making the file; Fsync: once it is written
    Planted planted;
};

// A stranger who puts a link or a file at the temporary name while a save is made, after it was
// cleared, never has the save written through it nor put in the save's place: the previous
// save stays whole and the failure is reported.
TEST_F(FilesTest, WhatAStrangerPutsAtTheTemporaryNameIsNeitherWrittenThroughNorPutInPlace) {
    const RaceAtTheTemporaryName races[] = {
        {"a link planted before the file is made", Call::Open, Planted::LinkOut},
        {"a hard link planted before the file is made", Call::Open, Planted::HardLinkOut},
        {"the written file swapped for a link", Call::Fsync, Planted::LinkOut},
        {"the written file swapped for another", Call::Fsync, Planted::OwnFile},
    };
    const std::pair<const char*, Writer> writers[] = {{"atomic", WriteAtomic}, {"streamed", WriteStreamed}};
    const std::string outside = folder_ + "/outside/theirs.txt";
    const std::string temporary = TemporaryNameOf(folder_ + "/Save", "slot1.dat");
    for (const RaceAtTheTemporaryName& race : races) {
        for (const auto& [how, write] : writers) {
            Write("outside/theirs.txt", "theirs");
            Write("Save/slot1.dat", "old");
            const auto plant = [&, planted = race.planted] {
                std::filesystem::remove(temporary);
                if (planted == Planted::LinkOut) std::filesystem::create_symlink(outside, temporary);
                if (planted == Planted::HardLinkOut) std::filesystem::create_hard_link(outside, temporary);
                if (planted == Planted::OwnFile) std::ofstream(temporary, std::ios::binary) << "stranger's";
            };
            bool written = true;
            {
                FakeDiskInPlace disk({}, {race.before, plant});
                written = write("save\\slot1.dat", "mine");
            }
            EXPECT_FALSE(written) << race.what << ", " << how;
            EXPECT_EQ(platform::ReadWholeFile("outside/theirs.txt", kAnySize).value_or(""), "theirs") << race.what << ", " << how;
            EXPECT_FALSE(std::filesystem::is_symlink(folder_ + "/Save/slot1.dat")) << race.what << ", " << how;
            EXPECT_EQ(platform::ReadWholeFile("Save/slot1.dat", kAnySize).value_or(""), "old") << race.what << ", " << how;
            std::filesystem::remove(temporary);
        }
    }
}

// One way of writing, making or removing something on disk; true when it says it did.
struct FailingChange {
    const char* what;
    Fault fault;
    bool (*change)();
    bool (*unchanged)();  // what the failure leaves: nothing half made, nothing lost
};

bool OpenedAndClosed(FILE* file) { return file && std::fclose(file) == 0; }

bool Absent(const char* name) { return !platform::FileExists(name) && !platform::FolderExists(name); }

std::string TemporaryName() {
    static const std::string name = platform::NewTemporaryFileName("failed.csv");
    return name;
}

// Whatever the way a file or folder is written, made or removed, a disk that refuses a step
// is reported to the caller, never taken for success.
TEST_F(FilesTest, EveryWayOfWritingReportsTheDisksRefusal) {
    const FailingChange cases[] = {
        {"a file opened to be written", {Call::Open, 1, EACCES},
         [] { return OpenedAndClosed(platform::OpenFile("new.txt", "wb")); }, [] { return Absent("new.txt"); }},
        {"a file opened to be appended to", {Call::Open, 1, EACCES},
         [] { return OpenedAndClosed(platform::OpenFile("old.txt", "ab")); },
         [] { return platform::ReadWholeFile("old.txt", kAnySize) == "old"; }},
        {"a file opened to be read and written", {Call::Open, 1, EACCES},
         [] { return OpenedAndClosed(platform::OpenFile("old.txt", "r+b")); },
         [] { return platform::ReadWholeFile("old.txt", kAnySize) == "old"; }},
        {"an append the file refuses to open", {Call::Open, 1, EACCES},
         [] { return platform::AppendToFile("log.txt", "line\n"); }, [] { return Absent("log.txt"); }},
        {"an append on a full disk", {Call::Write, 1, ENOSPC},
         [] { return platform::AppendToFile("old.txt", "line\n"); },
         [] { return platform::ReadWholeFile("old.txt", kAnySize) == "old"; }},
        {"an append whose close reports a lost write", {Call::Close, 1, EIO},
         [] { return platform::AppendToFile("old.txt", "line\n"); }, [] { return true; }},
        {"a new temporary file refused", {Call::Open, 1, EACCES},
         [] { return platform::WriteNewTemporaryFile(TemporaryName(), "1"); },
         [] { return Absent(TemporaryName().c_str()); }},
        {"a new temporary file on a full disk", {Call::Write, 1, ENOSPC},
         [] { return platform::WriteNewTemporaryFile(TemporaryName(), "1"); },
         [] { return Absent(TemporaryName().c_str()); }},
        {"a new temporary file whose close reports a lost write", {Call::Close, 1, EIO},
         [] { return platform::WriteNewTemporaryFile(TemporaryName(), "1"); },
         [] { return Absent(TemporaryName().c_str()); }},
        {"a removal refused", {Call::Unlink, 1, EACCES}, [] { return platform::RemoveFile("OLD.txt"); },
         [] { return platform::FileExists("old.txt"); }},
        {"a folder refused", {Call::MakeFolder, 1, EACCES}, [] { return platform::CreateFolders("made\\deep"); },
         [] { return Absent("made"); }},
        {"a deeper folder refused", {Call::MakeFolder, 2, ENOSPC}, [] { return platform::CreateFolders("made\\deep"); },
         [] { return Absent("made\\deep"); }},
        {"a folder made without links refused", {Call::MakeFolder, 1, EACCES},
         [] {
             const int fd = platform::OpenFolderWithoutLinks("made\\deep");
             return fd >= 0 && ::close(fd) == 0;
         },
         [] { return Absent("made"); }},
    };
    const std::string temporary = TemporaryName();  // the temporary folder chosen on a sound disk
    for (const FailingChange& c : cases) {
        for (const std::string& made : {folder_ + "/new.txt", folder_ + "/log.txt", folder_ + "/made", temporary})
            std::filesystem::remove_all(made);
        Write("old.txt", "old");
        bool changed = true;
        {
            FakeDiskInPlace disk(c.fault);
            changed = c.change();
            EXPECT_GE(Disk().made[static_cast<size_t>(c.fault.call)], c.fault.nth) << c.what << ": never failed";
        }
        EXPECT_FALSE(changed) << c.what;
        EXPECT_TRUE(c.unchanged()) << c.what;
    }
}

size_t OpenDescriptors() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

// A file larger than one read piece is read in pieces, and an end asked for meanwhile (kill,
// Ctrl+C) ends the program there, with what the string held before kept and the file closed.
TEST_F(FilesTest, AnEndSignalBetweenReadPiecesEndsTheRead) {
    constexpr uint64_t kMoreThanOnePiece = (uint64_t{64} << 20) + 1;
    Write("large.txt", "");
    std::filesystem::resize_file(folder_ + "/large.txt", kMoreThanOnePiece);
    std::string text = "kept";
    const size_t descriptors = OpenDescriptors();
    platform::InstallEndSignals();
    std::raise(SIGTERM);
    int endCode = -1;
    try {
        platform::AppendRegularFile("large.txt", kMoreThanOnePiece, text, 0, platform::EndIfAskedDuringLongWork);
    } catch (const platform::ProgramExit& end) {
        endCode = end.code;
    }
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    EXPECT_EQ(endCode, 0) << "the read went on to its end";
    EXPECT_FALSE(platform::TakeEndSignal()) << "the end was left for later";
    EXPECT_EQ(text.substr(0, 4), "kept");
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST_F(FilesTest, AppendingNeverFollowsALink) {
    Write("outside/theirs.txt", "theirs");
    std::filesystem::create_symlink(folder_ + "/outside/theirs.txt", folder_ + "/log.txt");
    EXPECT_FALSE(platform::AppendToFile("log.txt", "line\n"));
    EXPECT_EQ(platform::ReadWholeFile("outside/theirs.txt", kAnySize).value_or(""), "theirs");
    EXPECT_TRUE(platform::AppendToFile("own.txt", "a"));
    EXPECT_TRUE(platform::AppendToFile("own.txt", "b"));
    EXPECT_EQ(platform::ReadWholeFile("own.txt", kAnySize).value_or(""), "ab");
}

// The writers that put a whole file at a name, as saves, settings, pictures, the data file and
// unpacked entries reach them, and the one that appends to a log.
bool WriteAtomicAtPath(std::string_view name, std::string_view bytes) {
    return platform::WriteFileAtomicAtPath(std::string(name), bytes);
}

bool WriteInOpenFolder(std::string_view name, std::string_view bytes) {
    const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    platform::ReplacementFile file;
    const bool written = file.Create(folder, std::string(name)) && file.Write(bytes) && file.Commit(false);
    ::close(folder);
    return written;
}

bool Append(std::string_view name, std::string_view bytes) { return platform::AppendToFile(name, bytes); }

constexpr std::pair<const char*, Writer> kNameWriters[] = {
    {"atomic.dat", WriteAtomic},          {"streamed.csv", WriteStreamed}, {"at-path.png", WriteAtomicAtPath},
    {"in-folder.txt", WriteInOpenFolder}, {"appended.log", Append},
};

mode_t TypeAt(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

// A null device made in the test's own folder (never the machine's own): false where this user
// may not make device nodes.
bool MadeNullDevice(const std::string& path) {
    if (::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) return true;
    EXPECT_EQ(errno, EPERM) << path;
    return false;
}

TEST_F(FilesTest, ADeviceAtTheNameIsWrittenIntoAndKept) {
    for (const auto& [name, write] : kNameWriters) {
        const std::string path = folder_ + "/" + name;
        if (!MadeNullDevice(path)) GTEST_SKIP() << "device nodes cannot be made here";
        EXPECT_TRUE(write(name, std::string(200000, 'x'))) << name;
        EXPECT_EQ(TypeAt(path), S_IFCHR) << name;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), std::size(kNameWriters))
        << "no temporary file is left beside";
}

void MakeSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    ::close(fd);
}

// A socket does not open as a file, a folder holds no bytes, and a pipe no one reads would hold
// the game for ever: each is refused, and stays what it was.
TEST_F(FilesTest, WhatCanNeitherBeWrittenIntoNorReplacedIsRefusedAndKept) {
    MakeSocket(folder_ + "/socket");
    std::filesystem::create_directory(folder_ + "/folder");
    ASSERT_EQ(::mkfifo((folder_ + "/unread").c_str(), 0600), 0);
    const std::pair<const char*, mode_t> kept[] = {{"socket", S_IFSOCK}, {"folder", S_IFDIR}, {"unread", S_IFIFO}};
    for (const auto& [writerName, write] : kNameWriters) {
        for (const auto& [name, type] : kept) {
            EXPECT_FALSE(write(name, "bytes")) << writerName << " on " << name;
            EXPECT_EQ(TypeAt(folder_ + "/" + name), type) << writerName << " on " << name;
        }
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), std::size(kept));
}

// A rewrite is the same file to its readers: its permission bits, and its owner and group where
// the writer may set them (root may). A file whose owner may not write it is refused, by root
// too, whose access checks pass on anything, and stays as it was.
TEST_F(FilesTest, ARewriteKeepsTheFilesModeAndOwnerAndAReadOnlyFileIsRefused) {
    // Root gives the files to another user; anyone else keeps them.
    const std::pair<uid_t, gid_t> owner =
        ::geteuid() == 0 ? std::pair<uid_t, gid_t>(4321, 4322) : std::pair(::getuid(), ::getgid());
    for (const auto& [name, write] : kNameWriters) {
        const std::string path = folder_ + "/" + name;
        Write(name, "old");
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        ASSERT_EQ(::chown(path.c_str(), owner.first, owner.second), 0);
        EXPECT_TRUE(write(name, "new")) << name;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
        EXPECT_EQ(std::pair(st.st_uid, st.st_gid), owner) << name;

        const std::string written = platform::ReadWholeFile(name, kAnySize).value_or("");
        ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        EXPECT_FALSE(write(name, "newer")) << name;
        EXPECT_EQ(platform::ReadWholeFile(name, kAnySize).value_or(""), written) << name;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0444u) << name;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), std::size(kNameWriters))
        << "no write file is left beside";
}

// A leaf as long as the file system takes still has a write file: its name stays within 255
// bytes, keeps leaves that begin alike apart, cuts no character in two, and the sweep knows it.
TEST_F(FilesTest, NamesUpToTheFileSystemsLimitAreWrittenAndTheirWriteFilesKnown) {
    const std::string longest(255, 'n');
    for (const auto& [writerName, write] : kNameWriters) {
        EXPECT_TRUE(write(longest, writerName)) << writerName;
        EXPECT_TRUE(platform::ReadWholeFile(longest, kAnySize).value_or("").ends_with(writerName)) << writerName;
    }
    std::string japanese;
    for (int i = 0; i < 80; ++i) japanese += "\xe3\x81\x82";  // 240 bytes on disk
    japanese += ".txt";
    for (const std::string& leaf : {longest, japanese}) {
        const std::string name = platform::WriteFileNameFor(leaf);
        EXPECT_LE(name.size(), 255u) << name;
        EXPECT_NE(name, platform::WriteFileNameFor(leaf.substr(0, leaf.size() - 1) + "x"));
        EXPECT_EQ((name.find('~') - 1) % (leaf == japanese ? 3 : 1), 0u) << name;
        Write(name, "left by a killed run of this id");
    }
    platform::RemoveLeftoverWriteFiles("");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1) << "only the written file";
}

// A write file named by this process's id is its own while the process holds it open, as the
// data file open across a reset; one it holds nowhere was left by a killed run whose id came
// round again. Both sweeps tell them apart.
TEST_F(FilesTest, TheSweepsKeepTheWriteFilesThisProcessHoldsOpen) {
    std::filesystem::create_directory(folder_ + "/unpacked");
    const std::string folders[] = {"", "unpacked/"};
    std::vector<std::unique_ptr<platform::StreamedFileWriter>> open;
    for (const std::string& folder : folders) {
        open.push_back(std::make_unique<platform::StreamedFileWriter>());
        ASSERT_TRUE(open.back()->Open(folder + "open.csv"));
        ASSERT_TRUE(open.back()->Write("1,a"));
        Write(platform::WriteFileNameFor(folder + "left.csv"), "left");
    }
    platform::RemoveLeftoverWriteFiles("");
    const int unpacked = ::open((folder_ + "/unpacked").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    platform::RemoveEndedRunsWriteFiles(unpacked);
    ::close(unpacked);
    for (size_t i = 0; i < std::size(folders); ++i) {
        EXPECT_FALSE(std::filesystem::exists(folder_ + "/" + platform::WriteFileNameFor(folders[i] + "left.csv")));
        EXPECT_TRUE(open[i]->Commit()) << folders[i];
        EXPECT_EQ(platform::ReadWholeFile(folders[i] + "open.csv", kAnySize).value_or(""), "1,a") << folders[i];
    }
}

// A reader at a new FIFO, there before any writer (its reads do not wait until it is made to).
int ReadEndOfNewFifo(const std::string& path) {
    return ::mkfifo(path.c_str(), 0600) == 0 ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
}

// More than a pipe holds at once, so the writer waits on its reader between pieces.
TEST_F(FilesTest, APipeAtTheNameIsWrittenIntoWhileItsReaderReads) {
    const std::string path = folder_ + "/pipe.csv";
    const int readEnd = ReadEndOfNewFifo(path);
    ASSERT_GE(readEnd, 0);
    std::string bytes;
    for (int i = 0; bytes.size() < 300000; ++i) bytes += std::to_string(i) + ",";
    platform::StreamedFileWriter writer;
    ASSERT_TRUE(writer.Open("pipe.csv"));
    std::string got;
    std::thread reader([&] {
        ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) & ~O_NONBLOCK);
        char buffer[4096];
        for (ssize_t n; (n = ::read(readEnd, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
    });
    for (size_t at = 0; at < bytes.size(); at += 1000) EXPECT_TRUE(writer.Write(bytes.substr(at, 1000)));
    EXPECT_TRUE(writer.Commit());
    reader.join();
    ::close(readEnd);
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(TypeAt(path), S_IFIFO);
}

// A pipe whose reader holds it open and takes nothing (a paused encoder) would hold a writer for
// ever: each writer gives up once nothing was taken for a few seconds, fails with ETIMEDOUT, and
// leaves the pipe where it stands.
TEST_F(FilesTest, APipeWhoseReaderTakesNothingFailsEveryWriter) {
    for (const auto& [name, write] : kNameWriters) {
        SCOPED_TRACE(name);
        const std::string path = folder_ + "/" + name;
        const int readEnd = ReadEndOfNewFifo(path);
        ASSERT_GE(readEnd, 0);
        const int fillEnd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fillEnd, 0);
        const std::string piece(4096, 'f');
        while (::write(fillEnd, piece.data(), piece.size()) > 0) {
        }
        errno = 0;
        EXPECT_FALSE(write(name, "bytes the pipe has no room for"));
        EXPECT_EQ(errno, ETIMEDOUT);
        EXPECT_EQ(TypeAt(path), S_IFIFO);
        ::close(fillEnd);
        ::close(readEnd);
    }
}

// The engine ignores SIGPIPE from its start (InstallEndSignals): the write into a pipe whose
// reader left fails, and the writer says so.
TEST_F(FilesTest, APipeWhoseReaderLeftFailsTheWriteAndTheProgramGoesOn) {
    std::signal(SIGPIPE, SIG_IGN);
    const std::string path = folder_ + "/pipe.csv";
    const int readEnd = ReadEndOfNewFifo(path);
    ASSERT_GE(readEnd, 0);
    platform::ReplacementFile file;
    ASSERT_TRUE(file.Create(AT_FDCWD, path));
    EXPECT_TRUE(file.Write("taken"));
    ::close(readEnd);
    EXPECT_FALSE(file.Write("no one reads this"));
    EXPECT_FALSE(file.Commit(true));
    EXPECT_EQ(TypeAt(path), S_IFIFO);
}

TEST_F(FilesTest, FoldersMadeWithoutLinksRefuseALinkOnTheirWay) {
    std::filesystem::create_directories(folder_ + "/outside");
    std::filesystem::create_directory_symlink(folder_ + "/outside", folder_ + "/linked");
    EXPECT_EQ(platform::OpenFolderWithoutLinks("linked\\new"), -1);
    EXPECT_EQ(platform::OpenFolderWithoutLinks("LINKED"), -1);
    EXPECT_TRUE(std::filesystem::is_empty(folder_ + "/outside"));

    const int made = platform::OpenFolderWithoutLinks("Made\\deep");
    ASSERT_GE(made, 0);
    ::close(made);
    EXPECT_TRUE(std::filesystem::is_directory(folder_ + "/Made/deep"));
    const int found = platform::OpenFolderWithoutLinks("made\\DEEP");  // found again case-blind
    EXPECT_GE(found, 0);
    ::close(found);
    // An absolute name is taken as the game gave it.
    const int absolute = platform::OpenFolderWithoutLinks(folder_ + "/linked/fresh");
    EXPECT_GE(absolute, 0);
    ::close(absolute);
    EXPECT_TRUE(std::filesystem::is_directory(folder_ + "/outside/fresh"));
}

TEST_F(FilesTest, LibrariesAreLookedUpAsSharedObjects) {
    Write("dll/effect.so", "");
    Write("Plain.so", "");
    EXPECT_EQ(platform::FindLibrary("dll\\effect.dll").value_or(""), "dll/effect.so");
    EXPECT_EQ(platform::FindLibrary("effect.DLL").value_or(""), "dll/effect.so");
    EXPECT_EQ(platform::FindLibrary("plain.dll").value_or(""), "Plain.so");
    EXPECT_FALSE(platform::FindLibrary("absent.dll"));
}

TEST(CodePage, ConvertsBothWaysAndReplacesBadBytes) {
    std::string sjis = platform::Utf8ToCp932("漢字テスト");
    EXPECT_EQ(sjis, "\x8A\xBF\x8E\x9A\x83\x65\x83\x58\x83\x67");
    EXPECT_EQ(platform::Cp932ToUtf8(sjis), "漢字テスト");
    EXPECT_EQ(platform::Cp932ToUtf8("a\x81"), "a?");  // a lead byte without its trail
    EXPECT_EQ(platform::Cp932ToUtf32("A\x82\xA0"), U"Aあ");
}

}  // namespace
