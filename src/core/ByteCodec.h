#pragma once
// Fields as bytes, written once for every format the game reads and writes
// (replays, the network's messages, the meeting service's datagrams, the
// tuning values): whole numbers of 8 to 64 bits in either byte order, a
// float's IEEE bits, 7-bit varints, raw bytes and the two text shapes (a
// fixed field padded with zeros, a length byte and its characters).
//
// A writer never writes past its room and a reader never reads past its
// data: running out is remembered (where and what was being read) and every
// later read yields zeros, so a caller checks once, after a group of fields.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class ByteOrder : std::uint8_t { LowFirst, HighFirst };

class ByteWriter {
  public:
    // Into a buffer of `room` bytes; writes beyond it are dropped and noted.
    ByteWriter(std::uint8_t* out, std::size_t room, ByteOrder order = ByteOrder::LowFirst);
    // Onto the end of a vector, which grows as needed.
    explicit ByteWriter(std::vector<std::uint8_t>& out, ByteOrder order = ByteOrder::LowFirst);

    void u8(std::uint8_t v);
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void u64(std::uint64_t v);
    void s32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void f32(float v);
    // Seven bits a byte, low bits first, the top bit set on all but the last.
    void varint(std::uint64_t v);
    void bytes(const void* data, std::size_t n);
    // Zeros up to n bytes.
    void zeros(std::size_t n);
    // The text's first `width` characters, then zeros to `width`.
    void fixedText(const char* text, std::size_t width);
    // A length byte (at most `longest`, at most 255) and that many characters.
    void shortText(const char* text, std::size_t length, std::size_t longest = 255);
    void shortText(const std::string& text, std::size_t longest = 255) {
        shortText(text.data(), text.size(), longest);
    }

    // Bytes written (into a vector: since the writer was made).
    std::size_t size() const { return size_; }
    // Whether a write did not fit the buffer's room.
    bool overflowed() const { return overflowed_; }

  private:
    std::uint8_t* out_ = nullptr;
    std::size_t room_ = 0;
    std::vector<std::uint8_t>* grow_ = nullptr;
    std::size_t size_ = 0;
    ByteOrder order_;
    bool overflowed_ = false;
};

class ByteReader {
  public:
    enum class Fault : std::uint8_t {
        None,
        Short,    // the data ended inside a field
        TooLarge, // a varint longer than 64 bits
        Stopped,  // the caller found a bad value and stopped reading
    };

    ByteReader(const std::uint8_t* data, std::size_t size, ByteOrder order = ByteOrder::LowFirst);

    // `what` names the field for the fault (a string that outlives the reader).
    std::uint8_t u8(const char* what = "");
    std::uint16_t u16(const char* what = "");
    std::uint32_t u32(const char* what = "");
    std::uint64_t u64(const char* what = "");
    std::int32_t s32(const char* what = "") { return static_cast<std::int32_t>(u32(what)); }
    float f32(const char* what = "");
    std::uint64_t varint(const char* what = "");
    // Copies n bytes (zeros when they are not all there).
    void bytes(void* out, std::size_t n, const char* what = "");
    // The next n bytes in place, or nullptr when they are not all there.
    const std::uint8_t* take(std::size_t n, const char* what = "");
    // `width` bytes into out (room for width + 1): the characters up to the
    // first zero, and a terminating zero. True when every byte after the first
    // zero is zero too (one way to write each text).
    bool fixedText(char* out, std::size_t width, const char* what = "");
    // A length byte and its characters (a length above `longest` is a fault).
    std::string shortText(const char* what = "", std::size_t longest = 255);

    // Whether n more bytes are there, without reading them; false notes the
    // reader short as a read would.
    bool need(std::size_t n, const char* what = "");
    // Stops reading at `at` (the caller's own fault); later reads yield zeros.
    void stop(std::size_t at);

    std::size_t at() const { return at_; }
    std::size_t left() const { return size_ - at_; }
    const std::uint8_t* here() const { return data_ + at_; }
    void skip(std::size_t n);

    bool failed() const { return fault_ != Fault::None; }
    Fault fault() const { return fault_; }
    // Where the first fault lies (for Short: the end of the data; for
    // TooLarge: where the number starts) and the field it was read for.
    std::size_t faultAt() const { return faultAt_; }
    const char* faultWhat() const { return faultWhat_; }
    // Every byte read, none left over, no fault.
    bool exhausted() const { return !failed() && at_ == size_; }

  private:
    bool fail(Fault fault, std::size_t at, const char* what);
    std::uint64_t number(int bytes, const char* what);

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    ByteOrder order_;
    Fault fault_ = Fault::None;
    std::size_t faultAt_ = 0;
    const char* faultWhat_ = "";
};
