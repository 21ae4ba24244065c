#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sound/sound_device.h"
#include "platform/system/clock.h"
#include "tests/audio/sound_files.h"

namespace zentrel::test {

// A scratch folder as the current directory, and the process's mixer headless on the virtual
// clock, so sounds play exactly as far as a test moves the clock.
class AudioFolderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::IsVirtualClock()) {
            platform::UseVirtualClock(true);
            platform::SetSoundOutputOptions({true, ""});
        }
        char pattern[] = "/tmp/zentrel-unit-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }
    void WriteBytes(const std::string& name, const std::string& bytes) const {
        std::ofstream(std::filesystem::path(folder_) / name, std::ios::binary) << bytes;
    }
    std::string ReadBytes(const std::string& name) const {
        std::ifstream in(std::filesystem::path(folder_) / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void Advance(uint32_t ms) { platform::AdvanceVirtualClock(ms); }

private:
    std::string folder_;
    std::filesystem::path previous_;
};

}  // namespace zentrel::test
