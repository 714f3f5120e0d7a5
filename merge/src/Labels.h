// The report's own words: categories, blocks, labels, and the labels each block holds.
//
// The reader, the tables, the page and --diff all take them from here, so a label Corvale
// renames is renamed once.
#pragma once

#include <initializer_list>
#include <string_view>

namespace merge {

// Categories, in report order: the category "General" has the header "[General Information]".
inline constexpr std::string_view kGeneral = "General";
inline constexpr std::string_view kBios = "BIOS";
inline constexpr std::string_view kSocket = "Socket";
inline constexpr std::string_view kEnvironment = "Environment";
inline constexpr std::string_view kDisk = "Disk";
inline constexpr std::string_view kMiscellaneous = "Miscellaneous";
inline constexpr std::string_view kCategories[] = {kGeneral, kBios, kSocket, kEnvironment, kDisk,
                                                   kMiscellaneous};

// Blocks.
inline constexpr std::string_view kOsVersion = "OS Version";
inline constexpr std::string_view kProcessor = "Processor";
inline constexpr std::string_view kWindowsNetwork = "Windows Network";
inline constexpr std::string_view kMemoryInformation = "Memory Information";
inline constexpr std::string_view kSystemBios = "System BIOS";
inline constexpr std::string_view kVideoBios = "Video BIOS";
inline constexpr std::string_view kWindowsSocketInformation = "Windows Socket Information";
inline constexpr std::string_view kBootType = "Boot Type";
inline constexpr std::string_view kCommand = "Command";
inline constexpr std::string_view kDirectory = "Directory";
inline constexpr std::string_view kDisplayInformation = "Display Information";
inline constexpr std::string_view kMouseInformation = "Mouse Information";
inline constexpr std::string_view kMouseMetrics = "Mouse Metrics";
// The blocks whose header carries a varying part: "-Drive: C:\ (Fixed Disk)",
// "-Local Host localhost Info :", "-Local Machine vm Info :".
inline constexpr std::string_view kDrive = "Drive";
inline constexpr std::string_view kLocalHost = "Local Host";
inline constexpr std::string_view kLocalMachine = "Local Machine";

// Labels that more than one part of the program looks for.
inline constexpr std::string_view kMachineName = "Machine Name";
inline constexpr std::string_view kProcessorName = "Processor Name";
inline constexpr std::string_view kTotalPhysicalMemory = "Total Physical Memory";
inline constexpr std::string_view kUsedMemory = "Used Memory";
inline constexpr std::string_view kFreeMemory = "Free Memory";
inline constexpr std::string_view kVolumeName = "Volume Name";
inline constexpr std::string_view kAddressList = "Address List";
// A drive's sizes: written "Bytes Free 1.23 GB", with a blank where other labels have ": ".
inline constexpr std::string_view kBytesTotal = "Bytes Total";
inline constexpr std::string_view kBytesUsed = "Bytes Used";
inline constexpr std::string_view kBytesFree = "Bytes Free";
inline constexpr std::string_view kBytesQuota = "Bytes Quota";
inline constexpr std::string_view kDriveSizeLabels[] = {kBytesTotal, kBytesUsed, kBytesFree, kBytesQuota};
inline constexpr std::string_view kMemorySizeLabels[] = {kTotalPhysicalMemory, kUsedMemory, kFreeMemory};
// The label the reader gives a block's line that is no fact (an error line of the program).
inline constexpr std::string_view kMessage = "(message)";

// A drive's own fact, its type, for a hard disk.
inline constexpr std::string_view kFixedDisk = "Fixed Disk";

// Every block Corvale's sections write and the labels it writes in each ("" for the block's
// own fact). A fact outside this list came from another hand: the wide table opens no column
// for it.
struct KnownBlock {
  std::string_view category, block;
  std::initializer_list<std::string_view> labels;
};
inline const KnownBlock kKnownBlocks[] = {
    {kGeneral, kOsVersion, {"", "Is System NT based?", "(DBCS) User.Exe Version", "Debugging User.Exe Version"}},
    {kGeneral, kProcessor, {"Number of Processors", "Processor Type", kProcessorName, "Features", "Identifier",
                            "Speed", "Level", "Granularity", "Revision", "High-End Processor"}},
    {kGeneral, kWindowsNetwork, {kMachineName, "User Name", "Security Present"}},
    {kGeneral, kMemoryInformation, {kTotalPhysicalMemory, kUsedMemory, kFreeMemory}},
    {kBios, kSystemBios, {"BIOS Version", "BIOS Date", "Identifier"}},
    {kBios, kVideoBios, {"BIOS Version", "BIOS Date"}},
    {kSocket, kWindowsSocketInformation, {"", "Winsock Version", "Winsock HIGH Version", "Winsock Description",
                                          "Max Sockets", "Max UDP Datagram Size"}},
    {kSocket, kLocalHost, {"", kAddressList}},
    {kSocket, kLocalMachine, {"", kAddressList}},
    {kEnvironment, kBootType, {""}},
    {kEnvironment, kCommand, {"Interpreter", "Version"}},
    {kEnvironment, kDirectory, {"Windows", "System", "Temporary", "Current", "Path"}},
    {kDisk, kDrive, {"", kVolumeName, "File System", "Serial Number", "Max File Name Length", "Volume Flags",
                     kBytesTotal, kBytesUsed, kBytesFree, kBytesQuota}},
    {kMiscellaneous, kDisplayInformation, {"Full Screen Size", "Viewable Desktop Size", "Minimum Window Size",
                                           "Icon Spacing Grid"}},
    {kMiscellaneous, kMouseInformation, {"Mouse Present", "Number Of Mouse Buttons", "Mouse Buttons Swapped",
                                         "Mouse Wheel Present"}},
    {kMiscellaneous, kMouseMetrics, {"Double Click Square", "Begin Drag Square"}},
};

}  // namespace merge
