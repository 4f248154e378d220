/*
 * Digests a message piece by piece. Bytes gather in the block, and whenever 64 are there they are
 * mixed into the four state words, so it makes no difference how the input is split over calls.
 * Md5Final pads what is left and reads the digest out of the state.
 */
#include "base/md5.h"

#include <bit>
#include <cstring>

namespace kvo {
namespace {

constexpr size_t kStepsPerRound = 16;

// The whole part of 2^32 times |sin(step + 1)|.
constexpr uint32_t kSines[] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kRotations[][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The appended bit count and the final digest rest on this byte order too.
static_assert(std::endian::native == std::endian::little, "words are copied as bytes");

void AbsorbBlock(Md5& md5) {
  uint32_t words[kStepsPerRound];
  std::memcpy(words, md5.block.data(), sizeof words);
  auto [a, b, c, d] = md5.state;
  for (size_t step = 0; step < std::size(kSines); ++step) {
    const size_t round = step / kStepsPerRound;
    const uint32_t mixes[] = {(b & c) | (~b & d), (d & b) | (~d & c), b ^ c ^ d, c ^ (b | ~d)};
    // The word that a step takes, before the modulo: step 17 is in round 1, where 5 * 17 + 1 = 86
    // gives word 6.
    const size_t picks[] = {step, 5 * step + 1, 3 * step + 5, 7 * step};
    const uint32_t sum = a + mixes[round] + kSines[step] + words[picks[round] % kStepsPerRound];
    a = d;
    d = c;
    c = b;
    b += std::rotl(sum, kRotations[round][step % 4]);
  }
  // The state still holds its values from before the block, since a to d are copies.
  md5.state = {md5.state[0] + a, md5.state[1] + b, md5.state[2] + c, md5.state[3] + d};
}

void AddByte(Md5& md5, std::byte byte) {
  md5.block[md5.length++ % md5.block.size()] = byte;
  if (md5.length % md5.block.size() == 0) AbsorbBlock(md5);
}

}  // namespace

void Md5Update(Md5& md5, std::span<const std::byte> bytes) {
  for (const std::byte byte : bytes) AddByte(md5, byte);
}

Digest Md5Final(Md5 md5) {
  // Taken before the padding, which also counts into the length.
  const uint64_t bits = md5.length * 8;
  // A 3-byte message gets 0x80, 52 zeros and the 8-byte count, 64 in all. After 60 bytes the count
  // no longer fits, so the padding runs on to 128.
  AddByte(md5, std::byte{0x80});
  while ((md5.length + sizeof bits) % md5.block.size() != 0) AddByte(md5, std::byte{0});
  Md5Add(md5, bits);
  return std::bit_cast<Digest>(md5.state);
}

}  // namespace kvo
