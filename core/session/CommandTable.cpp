/*
 * Defines two commands that read kRecordSource and name no language, so WritesArray() is false;
 * the trailing true marks -info as an added one.
 */
#include "session/CommandTable.h"

#include "base/Rows.h"

TABULATRIX_ROW(CommandRow, kMhx2binCommand, 10);
const CommandRow kMhx2binCommand{"-mhx2bin", "Start mhx-to-bin conversion", &kRecordSource,
                                 {nullptr, &kBinaryWriter}};

TABULATRIX_ROW(CommandRow, kInfoCommand, 20);
const CommandRow kInfoCommand{"-info", "The memory map: inputs, data, gaps, start, checksum", &kRecordSource,
                              {nullptr, &kMemoryMapWriter}, true};
