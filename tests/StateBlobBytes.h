#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The plug-in's state blob: a 32-bit magic and a text length n, both little-endian,
// then n bytes of XML text and one zero byte.
namespace morvtest
{
constexpr uint32_t stateMagic = 0x21324356u;

inline const std::string xmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

inline uint32_t readLittleEndian (const uint8_t* bytes)
{
    return (uint32_t) bytes[0] | (uint32_t) bytes[1] << 8 | (uint32_t) bytes[2] << 16 |
           (uint32_t) bytes[3] << 24;
}

inline void writeLittleEndian (std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes.at (offset + i) = (uint8_t) (value >> (8 * i));
}

// A state blob laid out by hand: the magic, the text length n, the text and a zero byte.
inline std::vector<uint8_t> blobFromText (const std::string& text, uint32_t magic = stateMagic)
{
    std::vector<uint8_t> blob (8);
    writeLittleEndian (blob, 0, magic);
    writeLittleEndian (blob, 4, (uint32_t) text.size());
    blob.insert (blob.end(), text.begin(), text.end());
    blob.push_back (0);
    return blob;
}

// The text of a blob, n bytes from offset 8.
inline std::string blobText (const std::vector<uint8_t>& blob)
{
    if (blob.size() < 9)
        return {};
    return {blob.begin() + 8, blob.begin() + 8 + (long) readLittleEndian (blob.data() + 4)};
}

} // namespace morvtest
