/*
 * Turns a randomly seeded counter, kept for the whole process, into six characters by mixing it
 * and taking base-36 digits.
 */
#include "platform/StagingName.h"

#include <random>

std::string StagingSuffix() {
  static unsigned long long state = [] {
    std::random_device seed;
    return (static_cast<unsigned long long>(seed()) << 32) ^ seed();
  }();
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // splitmix64: a new, well-mixed value from each step of the counter.
  state += 0x9E3779B97F4A7C15ULL;
  unsigned long long z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  std::string s;
  // Lowest digit first: a z of 37 would give "bbaaaa".
  for (int i = 0; i < 6; ++i, z /= 36) s += kChars[z % 36];
  return s;
}
