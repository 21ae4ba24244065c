#pragma once
#include <string>
#include <string_view>
#include <unordered_map>

#include "audio/resource_manager.h"

namespace zentrel {

// Records of loaded sounds stored by key in a small scrambled text file. The table is filled
// only while one state command runs.
struct StateStore {
    std::unordered_map<std::string, std::string> records;
    std::string fileName = "zds.dat";
};
StateStore& States();

// The state file: "key=value\n" lines, every byte XORed with 0x71.
bool ReadStateFile();
bool WriteStateFile();
std::string ScrambleStateText(std::string text);  // its own inverse

// The state commands; results as the script sees them.
int SaveStateCommand(CResourceManager& manager, const std::string& key);
int DeleteStateCommand(const std::string& key);
int LoadStateCommand(CResourceManager& manager, const std::string& key);
int SetStateFileNameCommand(const std::string& file);

}  // namespace zentrel
