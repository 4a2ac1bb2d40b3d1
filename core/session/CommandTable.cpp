#include "session/CommandTable.h"

#include <vector>

const CommandRow kBin2PasCommand{"-bin2pas", "Start bin-to-pas conversion", &kBinarySource,
                                 {&kPascalLanguage, nullptr}};
const CommandRow kMhx2PasCommand{"-mhx2pas", "Start mhx-to-pas conversion", &kRecordSource,
                                 {&kPascalLanguage, nullptr}};
const CommandRow kBin2cCommand{"-bin2c", "Start bin-to-C conversion", &kBinarySource,
                               {&kCLanguage, nullptr}};
const CommandRow kMhx2cCommand{"-mhx2c", "Start mhx-to-C conversion", &kRecordSource,
                               {&kCLanguage, nullptr}};
const CommandRow kMhx2binCommand{"-mhx2bin", "Start mhx-to-bin conversion", &kRecordSource,
                                 {nullptr, &kBinaryWriter}};

const CommandRow kInfoCommand{"-info", "The memory map: inputs, data, gaps, start, checksum", &kRecordSource,
                              {nullptr, &kMemoryMapWriter}, true};

namespace {

std::vector<const CommandRow*>& Table() {
  static std::vector<const CommandRow*> table{&kBin2PasCommand, &kMhx2PasCommand, &kBin2cCommand, &kMhx2cCommand,
                                              &kMhx2binCommand,
                                              &kInfoCommand};
  return table;
}

}  // namespace

std::span<const CommandRow* const> Commands() { return Table(); }

void AddCommand(const CommandRow& row) { Table().push_back(&row); }
