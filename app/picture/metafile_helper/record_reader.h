// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <bit>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace metafile_helper {

// Little-endian fields of one metafile record, read in order. Every read is checked against
// the record's own bytes, which were checked against the file before: a field past its end
// throws std::runtime_error and the record is not played.
class RecordReader
{
public:
    explicit RecordReader(std::string_view bytes)
        : bytes_(bytes)
    { }

    std::size_t size() const { return bytes_.size(); }
    std::size_t position() const { return position_; }
    std::size_t left() const { return bytes_.size() - position_; }
    std::string_view all() const { return bytes_; }

    void seek(std::size_t position)
    {
        if (position > bytes_.size())
            fail();
        position_ = position;
    }
    void skip(std::size_t count) { need(count); }

    std::uint8_t u8() { return std::uint8_t(bytes_[need(1)]); }
    std::uint16_t u16()
    {
        const std::size_t at = need(2);
        return std::uint16_t(byte(at) | byte(at + 1) << 8);
    }
    std::uint32_t u32()
    {
        const std::size_t at = need(4);
        return byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16
            | std::uint32_t(byte(at + 3)) << 24;
    }
    std::int16_t s16() { return std::int16_t(u16()); }
    std::int32_t s32() { return std::int32_t(u32()); }
    float f32() { return std::bit_cast<float>(u32()); }

    // `count` bytes from here on, moving past them.
    std::string_view bytes(std::size_t count) { return bytes_.substr(need(count), count); }

    // `count` bytes at `offset` from the record's start, without moving.
    std::string_view bytesAt(std::size_t offset, std::size_t count) const
    {
        if (offset > bytes_.size() || count > bytes_.size() - offset)
            fail();
        return bytes_.substr(offset, count);
    }

    // Whether `count` items of `itemSize` bytes each still fit, so that a count read from the
    // record can be trusted before anything is sized by it.
    bool fits(std::uint64_t count, std::uint64_t itemSize) const
    {
        return itemSize == 0 || count <= left() / itemSize;
    }
    void require(std::uint64_t count, std::uint64_t itemSize) const
    {
        if (!fits(count, itemSize))
            fail();
    }

private:
    [[noreturn]] static void fail()
    {
        throw std::runtime_error("a record is shorter than its fields");
    }
    std::uint32_t byte(std::size_t at) const { return static_cast<unsigned char>(bytes_[at]); }
    // The position of `count` bytes from here, moving past them.
    std::size_t need(std::size_t count)
    {
        if (count > left())
            fail();
        const std::size_t at = position_;
        position_ += count;
        return at;
    }

    std::string_view bytes_;
    std::size_t position_ = 0;
};

} // namespace metafile_helper
