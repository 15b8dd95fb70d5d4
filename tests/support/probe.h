// Runs the console probe (console_probe.cpp) and reads back its dump.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/pty.h"
#include "support/run.h"

// The dump that parse_dump takes apart: 4000 bytes of cells, character before attribute, then
// column, row and text attribute in a byte each, and whatever follows as keys.
struct ModelDump {
    uint8_t ch[25][80];
    uint8_t attr[25][80];
    int col = 0, row = 0;
    uint8_t textattr = 0;
    std::vector<uint8_t> keys;
};

inline ModelDump parse_dump(const std::string& bytes) {
    ModelDump d{};
    // 25 * 80 * 2 + 3 = 4003; a dump of just that size gives empty keys.
    if (bytes.size() < 4003) throw std::runtime_error("short dump");
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            // Row 1, column 2, both from 0: the character is byte (80 + 2) * 2 = 164, the
            // attribute 165.
            d.ch[r][c] = uint8_t(bytes[size_t((r * 80 + c) * 2)]);
            d.attr[r][c] = uint8_t(bytes[size_t((r * 80 + c) * 2 + 1)]);
        }
    d.col = uint8_t(bytes[4000]);
    d.row = uint8_t(bytes[4001]);
    d.textattr = uint8_t(bytes[4002]);
    d.keys.assign(bytes.begin() + 4003, bytes.end());
    return d;
}

// The probe with no terminal; its model as it ended.
inline ModelDump probe_detached(const TempDir& dir, const std::string& script, const std::string& input = "") {
    write_file(dir / "script", script);
    // Otherwise a probe that wrote nothing would pass off an earlier run's dump as its own.
    std::remove((dir / "dump").c_str());
    RunOptions o;
    o.cwd = dir.path();
    o.input = input;
    o.args = {"script", "dump"};
    run_detached(PROBE_BIN, o);
    return parse_dump(read_file(dir / "dump"));
}
