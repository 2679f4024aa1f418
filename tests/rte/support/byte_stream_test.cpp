// The layout of saved fields, and the bounds of their writer and reader.
#include "rte/support/byte_stream.h"

#include <gmock/gmock.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tarnwick::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;

// Little-endian and packed.
// clang-format off
constexpr std::array<rte_byte_t, 30> kImage{
    0xfe, 0xff, 0xff, 0xff,            // -2
    0, 0, 0, 0, 0, 0, 0xf8, 0x3f,      // 1.5
    0, 0, 0, 0, 0, 0, 0, 0,            // ""
    2, 0, 0, 0, 0, 0, 0, 0, 'h', '2',  // "h2"
};
// clang-format on

void write_fields(ByteWriter& writer) {
  // The sizes add up to 4 + 8 + 8 + 10 = 30 bytes. The array is written without a length, whereas
  // a string has an 8-byte length before its characters and no terminator.
  writer.write<std::int32_t>(-2);
  writer.write_all(std::array{1.5});
  rte_serialize_string(&writer, "");
  rte_serialize_string(&writer, "h2");
}

TEST(ByteStream, CountsWritesAndReadsTheSameImage) {
  // A writer without a buffer just counts. Running the same function for both passes keeps the
  // computed size and the written bytes in agreement.
  ByteWriter counter;
  write_fields(counter);
  EXPECT_EQ(counter.size(), kImage.size());

  std::array<rte_byte_t, kImage.size()> bytes{};
  ByteWriter writer(bytes);
  write_fields(writer);
  EXPECT_TRUE(writer.ok());
  EXPECT_EQ(bytes, kImage);

  ByteReader reader(kImage);
  EXPECT_EQ(reader.read<std::int32_t>(), -2);
  EXPECT_EQ(reader.read<double>(), 1.5);
  EXPECT_EQ(rte_deserialize_string(&reader), "");
  EXPECT_EQ(rte_deserialize_string(&reader), "h2");
  EXPECT_TRUE(reader.ok());
  EXPECT_EQ(reader.remaining(), 0);
}

TEST(ByteStream, NeitherEndGoesBeyondAShortBuffer) {
  constexpr rte_byte_t kUntouched = 0xaa;
  // The sizes run from 0 to 29, so the cut falls once at each byte of the image, within fields as
  // well as between them.
  for (std::size_t size = 0; size < kImage.size(); ++size) {
    std::vector<rte_byte_t> bytes(kImage.size(), kUntouched);
    // The vector has the full 30 bytes but the writer may use just the first part. The rest acts
    // as a guard, and 0xaa occurs nowhere in the image, so a stray byte would show.
    ByteWriter writer(std::span{bytes}.first(size));
    write_fields(writer);
    EXPECT_FALSE(writer.ok()) << size;
    EXPECT_THAT(std::vector(bytes.begin() + size, bytes.end()), Each(kUntouched)) << size;

    ByteReader reader(std::span{kImage}.first(size));
    reader.read<std::int32_t>();
    reader.read<double>();
    rte_deserialize_string(&reader);
    // At size 29 the length 2 can be read but just one character is left. The result is then
    // empty, not a partial "h".
    EXPECT_EQ(rte_deserialize_string(&reader), "") << size;
    EXPECT_FALSE(reader.ok()) << size;
  }
}

TEST(ByteStream, AHugeStringLengthIsRefusedRatherThanAllocated) {
  // The length reads as 2^64 - 1 with 8 bytes left. A check that added it to the position 8 would
  // wrap round to 7 and pass.
  const std::vector<rte_byte_t> bytes(16, 0xff);
  ByteReader reader(bytes);
  EXPECT_EQ(rte_deserialize_string(&reader), "");
  EXPECT_FALSE(reader.ok());
}

TEST(ByteStream, AFieldWithAnIllegalValueFailsAllLaterReads) {
  ByteReader in_range(kImage);
  // The lower bound itself is allowed, as -2 shows.
  EXPECT_EQ(in_range.read_within<std::int32_t>(-2, 5), -2);
  in_range.expect(1.5);
  EXPECT_TRUE(in_range.ok());
  // The next eight bytes are the zero length of the empty string, so expecting 1 fails.
  in_range.expect<std::uint64_t>(1);
  EXPECT_FALSE(in_range.ok());

  ByteReader out_of_range(kImage);
  // The field holds -2, so the read fails and yields 1, which lies within the range. A caller gets
  // a usable number even before it checks for failure.
  EXPECT_EQ(out_of_range.read_within<std::int32_t>(1, 5), 1);
  std::array values{7.0};
  // The bytes of 1.5 are there, yet the 7.0 is overwritten with 0: after a failure, outputs are
  // cleared instead of filled or left alone. Even a true condition can't undo the failure.
  out_of_range.read_all(values);
  EXPECT_THAT(values, ElementsAre(0));
  EXPECT_FALSE(out_of_range.require(true));
}

}  // namespace
}  // namespace tarnwick::test
