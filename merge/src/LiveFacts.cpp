// The live figures, by the names the reader gives them.
#include "LiveFacts.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "Labels.h"

namespace merge {

namespace {

// "Category/Block/Label" for a block that is not a drive's.
std::string FactName(std::string_view category, std::string_view block, std::string_view label) {
  std::string name(category);
  name.append("/").append(block).append("/").append(label);
  return name;
}

}  // namespace

bool IsLiveFact(std::string_view name) {
  static const std::string kLiveMemory[] = {FactName(kGeneral, kMemoryInformation, kUsedMemory),
                                        FactName(kGeneral, kMemoryInformation, kFreeMemory)};
  static const std::string_view kLiveDriveLabels[] = {kBytesUsed, kBytesFree, kBytesQuota};
  if (std::find(std::begin(kLiveMemory), std::end(kLiveMemory), name) != std::end(kLiveMemory)) return true;
  // "Disk/C:/Bytes Free"
  const std::size_t key = kDisk.size() + 1;
  if (name.size() < key + 3 || name.substr(0, kDisk.size()) != kDisk || name[kDisk.size()] != '/' ||
      name[key + 1] != ':' || name[key + 2] != '/') {
    return false;
  }
  const std::string_view label = name.substr(key + 3);
  return std::find(std::begin(kLiveDriveLabels), std::end(kLiveDriveLabels), label) != std::end(kLiveDriveLabels);
}

}  // namespace merge
