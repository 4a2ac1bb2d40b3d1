#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "listing/ChunkWriter.h"

// Formatting costs about what writing does: a large text is made in blocks
// on `workers` threads, each into a buffer of a ring, and written in order
// by this one, so that the two overlap. `make` fills its buffer with the
// block's text (growing it as needed) and gives the bytes it used. A failed
// write stops the workers before it is reported; a worker's failure (no
// memory for its block) is thrown here.
void WriteBlocksInOrder(std::size_t blocks, unsigned workers,
                        const std::function<std::size_t(std::size_t block, std::vector<char>& buffer)>& make,
                        ChunkWriter& out);

// The workers a text of `bytes` is worth: none below a few MiB or on one
// core, else up to four beside the writing thread.
unsigned BlockWorkers(unsigned long long bytes);
