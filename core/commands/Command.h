#pragma once

// The conversion commands, in the order of the switch table.
enum class Command { None, Bin2Pas, Mhx2Pas, Bin2c, Mhx2c, Mhx2bin };
