#pragma once

// A zip archive of one part stored without compression, made by hand: what a workbook reader is
// handed when a test or the fuzzer needs a zip of its own making, a sheet of any bytes or a part
// that claims another size than it has.

#include <cstdint>
#include <string>
#include <string_view>

namespace testsupport {

// The zip holding `data` under `name`, its header declaring `declared` bytes once unpacked.
inline std::string storedZip(std::string_view name, std::string_view data, uint32_t declared) {
    const auto u16 = [](std::string& s, uint32_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    };
    const auto u32 = [&](std::string& s, uint32_t v) {
        u16(s, v & 0xFFFF);
        u16(s, v >> 16);
    };
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    crc ^= 0xFFFFFFFF;
    const auto size = static_cast<uint32_t>(data.size());
    const auto nameSize = static_cast<uint32_t>(name.size());
    std::string local = "PK\x03\x04";
    u16(local, 20), u16(local, 0), u16(local, 0), u16(local, 0), u16(local, 0);
    u32(local, crc), u32(local, size), u32(local, declared), u16(local, nameSize), u16(local, 0);
    local += name;
    local += data;
    std::string central = "PK\x01\x02";
    u16(central, 20), u16(central, 20), u16(central, 0), u16(central, 0), u16(central, 0);
    u16(central, 0), u32(central, crc), u32(central, size), u32(central, declared);
    u16(central, nameSize), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0);
    u32(central, 0), u32(central, 0);
    central += name;
    std::string end = "PK\x05\x06";
    u16(end, 0), u16(end, 0), u16(end, 1), u16(end, 1);
    u32(end, static_cast<uint32_t>(central.size())), u32(end, static_cast<uint32_t>(local.size()));
    u16(end, 0);
    return local + central + end;
}

}  // namespace testsupport
