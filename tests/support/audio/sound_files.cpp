// WAV writing and a hand-packed Vorbis stream (headers, one codebook, floor 1 with no
// partitions, an empty residue, and audio packets that mark every channel unused).
#include "support/audio/sound_files.h"

#include <cmath>
#include <cstring>

namespace apex::testing {
namespace {

// Writes the low byte first, as both WAV and Ogg expect. Bytes past the eighth are plain zeros,
// because shifting a 64-bit value by 64 or more is undefined; the 12 bytes of bit rates rely on
// this.
void Put(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(i < 8 ? static_cast<uint8_t>(v >> (8 * i)) : 0);
}
// Adds the characters without the closing zero, so tags such as RIFF take exactly four bytes.
void Put(std::vector<uint8_t>& out, const char* text) {
  out.insert(out.end(), text, text + std::strlen(text));
}

// Vorbis packs fields least significant bit first.
class BitWriter {
 public:
  // Fields run on across byte borders, and a new byte starts only when the last is full. Writing 1
  // in one bit and then 2 in two bits gives binary 101, a byte of 5.
  void Write(uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) {
      if (_bit == 0) _bytes.push_back(0);
      if ((value >> i) & 1) _bytes.back() |= static_cast<uint8_t>(1 << _bit);
      _bit = (_bit + 1) % 8;
    }
  }
  void Text(const char* text) {
    for (const char* c = text; *c; ++c) Write(static_cast<uint8_t>(*c), 8);
  }
  // Ends the writer's use: the bytes are moved out but _bit is not reset. Unused high bits of the
  // last byte stay zero.
  std::vector<uint8_t> Take() { return std::move(_bytes); }

 private:
  std::vector<uint8_t> _bytes;
  int _bit = 0;
};

// Ogg's checksum takes the highest bit first, starts at 0 and has no final inversion, so the usual
// zip CRC-32 would not match. It must run while the page's own CRC field is still zero.
uint32_t OggCrc(const std::vector<uint8_t>& page) {
  uint32_t crc = 0;
  for (uint8_t byte : page) {
    crc ^= uint32_t(byte) << 24;
    for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
  }
  return crc;
}

// Appends one page: a 27-byte header, the table of packet sizes, then the packets. The table's
// length is stored in one byte, so it can hold at most 255 entries.
void AddPage(std::vector<uint8_t>& out, const std::vector<std::vector<uint8_t>>& packets, int flags,
             uint64_t granule, uint32_t sequence) {
  std::vector<uint8_t> page;
  Put(page, "OggS");
  page.push_back(0);
  page.push_back(static_cast<uint8_t>(flags));
  Put(page, granule, 8);
  Put(page, 0x41504558u, 4);  // stream serial
  Put(page, sequence, 4);
  Put(page, 0, 4);  // CRC, filled in below
  std::vector<uint8_t> lacing;
  for (const auto& p : packets) {
    size_t n = p.size();
    // A packet ends at the first entry below 255, so 300 bytes become 255 and 45, and exactly 255
    // bytes need a 0 after them.
    while (n >= 255) {
      lacing.push_back(255);
      n -= 255;
    }
    lacing.push_back(static_cast<uint8_t>(n));
  }
  page.push_back(static_cast<uint8_t>(lacing.size()));
  page.insert(page.end(), lacing.begin(), lacing.end());
  for (const auto& p : packets) page.insert(page.end(), p.begin(), p.end());
  uint32_t crc = OggCrc(page);
  // The CRC sits at byte 22, after 4 + 1 + 1 + 8 + 4 + 4 bytes of earlier fields.
  for (int i = 0; i < 4; ++i) page[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
  out.insert(out.end(), page.begin(), page.end());
}

}  // namespace

// Samples are interleaved by channel and clipped to -1..1. Format 3 stores 32-bit floats and needs
// bits to be 32; other formats store integers.
std::vector<uint8_t> MakeWav(const std::vector<float>& samples, int channels, int frequency,
                             int format, int bits) {
  int bytesPerSample = bits / 8;
  std::vector<uint8_t> data;
  for (float s : samples) {
    float v = std::fmax(-1.0f, std::fmin(1.0f, s));
    if (format == 3) {
      uint32_t raw;
      std::memcpy(&raw, &v, 4);
      Put(data, raw, 4);
    } else if (bits == 8) {
      // 8-bit WAV samples are unsigned around 128: -1, 0 and 1 become 1, 128 and 255.
      data.push_back(static_cast<uint8_t>(std::lround(v * 127) + 128));
    } else {
      int64_t scaled = std::lround(v * ((1 << (bits - 1)) - 1));
      // The cast keeps the two's complement bits, so the low bytes of a negative sample are
      // already right.
      Put(data, static_cast<uint64_t>(scaled), bytesPerSample);
    }
  }
  std::vector<uint8_t> out;
  Put(out, "RIFF");
  // Counts what follows this field: the WAVE tag, the 8 + 16 bytes of the format chunk, the data
  // chunk's 8-byte header and the samples.
  Put(out, 4 + 8 + 16 + 8 + data.size(), 4);
  Put(out, "WAVE");
  Put(out, "fmt ");
  Put(out, 16, 4);
  Put(out, static_cast<uint64_t>(format), 2);
  Put(out, static_cast<uint64_t>(channels), 2);
  Put(out, static_cast<uint64_t>(frequency), 4);
  Put(out, static_cast<uint64_t>(frequency * channels * bytesPerSample), 4);
  Put(out, static_cast<uint64_t>(channels * bytesPerSample), 2);
  Put(out, static_cast<uint64_t>(bits), 2);
  Put(out, "data");
  Put(out, data.size(), 4);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::vector<uint8_t> MakeSilentVorbis(int channels, int frequency, int packets) {
  std::vector<uint8_t> id;
  id.push_back(1);
  Put(id, "vorbis");
  Put(id, 0, 4);  // version
  id.push_back(static_cast<uint8_t>(channels));
  Put(id, static_cast<uint64_t>(frequency), 4);
  Put(id, 0, 12);      // bit rates
  id.push_back(0x88);  // both block sizes 2^8
  id.push_back(1);     // framing

  std::vector<uint8_t> comment;
  comment.push_back(3);
  Put(comment, "vorbis");
  Put(comment, 4, 4);
  Put(comment, "apex");
  Put(comment, 0, 4);
  comment.push_back(1);

  // The setup fields carry no tags or padding, so a decoder finds each one only by the widths
  // before it. Changing one width or dropping a field shifts all the rest.
  BitWriter setup;
  setup.Write(5, 8);
  setup.Text("vorbis");
  setup.Write(0, 8);  // one codebook: 1 dimension, 2 entries of length 1, no lookup
  setup.Write(0x564342, 24);
  setup.Write(1, 16);
  setup.Write(2, 24);
  setup.Write(0, 1);
  setup.Write(0, 1);
  setup.Write(0, 5);
  setup.Write(0, 5);
  setup.Write(0, 4);
  setup.Write(0, 6);  // one time-domain placeholder
  setup.Write(0, 16);
  setup.Write(0, 6);  // one floor of type 1 with no partitions
  setup.Write(1, 16);
  setup.Write(0, 5);
  setup.Write(0, 2);
  setup.Write(7, 4);
  setup.Write(0, 6);  // one residue of type 0 covering nothing
  setup.Write(0, 16);
  setup.Write(0, 24);
  setup.Write(0, 24);
  setup.Write(0, 24);
  setup.Write(0, 6);
  setup.Write(0, 8);
  setup.Write(0, 3);
  setup.Write(0, 1);
  setup.Write(0, 6);  // one mapping, one submap, no coupling
  setup.Write(0, 16);
  setup.Write(0, 1);
  setup.Write(0, 1);
  setup.Write(0, 2);
  setup.Write(0, 8);
  setup.Write(0, 8);
  setup.Write(0, 8);
  setup.Write(0, 6);  // one mode: short block, mapping 0
  setup.Write(0, 1);
  setup.Write(0, 16);
  setup.Write(0, 16);
  setup.Write(0, 8);
  setup.Write(1, 1);  // framing

  std::vector<std::vector<uint8_t>> audio;
  for (int i = 0; i < packets; ++i) {
    BitWriter p;
    // With a single mode its number takes no bits, so the channel flags follow at once. A stereo
    // packet is 3 bits, stored as one zero byte.
    p.Write(0, 1);                                     // audio packet
    for (int c = 0; c < channels; ++c) p.Write(0, 1);  // floor unused: the channel is silent
    audio.push_back(p.Take());
  }

  std::vector<uint8_t> out;
  // The identification header must be alone on the first page, flagged 0x02, and audio must start
  // on a fresh page after the other headers.
  AddPage(out, {id}, 0x02, 0, 0);
  AddPage(out, {comment, setup.Take()}, 0x00, 0, 1);
  // The first packet only primes the overlap and each later one yields 128 samples, half a block:
  // 11 packets end at 1280. At least one packet is needed, or the position would wrap round.
  AddPage(out, audio, 0x04, static_cast<uint64_t>(packets - 1) * 128, 2);
  return out;
}

}  // namespace apex::testing
