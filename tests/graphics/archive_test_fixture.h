/*
 * Gives archive tests a temporary game folder, helpers that write archives into it, and helpers
 * that read files back as strings. A test writes its archives first, then calls Read or Extract,
 * which turn failure into marker text so that one comparison covers both outcomes.
 */
#pragma once
#include <gtest/gtest.h>

#include "host/storage/archives/archives.h"
#include "platform/system/files.h"
#include "platform/system/sjis_text.h"
#include "tests/graphics/archive_writers.h"

namespace zent::test {

// A game folder of its own and archive state as at the start of a run.
class ArchiveTest : public ::testing::Test {
protected:
    // The archive state outlives a single test, so it is reset on both sides. TearDown runs before
    // the members are destroyed, so that reset happens while the folder still exists.
    void SetUp() override { ResetArchiveState(); }
    void TearDown() override {
        ResetArchiveState();
        for (const std::string& path : extracted_) platform::RemoveFile(path);
    }

    void WriteZta(const std::string& name, const std::vector<ZtaFixtureEntry>& entries, int prefix = 0) {
        folder_.Write(name, WriteZtaArchive(entries, prefix));
    }
    void WriteZt2(const std::string& name, const std::vector<NamedBytes>& entries) {
        folder_.Write(name, WriteZt2Archive(entries));
    }

    std::string Read(std::string_view name) {
        std::optional<std::vector<uint8_t>> bytes = ReadArchivedFile(name);
        return bytes ? std::string(bytes->begin(), bytes->end()) : "<missing>";
    }

    // The file's bytes through a temporary copy, or "<missing>".
    std::string Extract(std::string name) {
        // On success name holds the path of the copy, no longer the archived name; it is passed by
        // value so the caller's string stays as it was.
        if (!ExtractToTempFile(name)) return "<missing>";
        // Recorded before reading, so a copy that can't be read is still removed.
        extracted_.push_back(name);
        std::optional<std::string> bytes = platform::ReadWholeFile(name, 1 << 20);
        return bytes ? *bytes : "<unreadable>";
    }

    std::string BrokenMessage(std::string_view archive) {
        return SJ("アーカイブ\"") + std::string(archive) + SJ("\"が壊れています！");
    }

    TempGameFolder folder_;
    std::vector<std::string> extracted_;
};

}  // namespace zent::test
