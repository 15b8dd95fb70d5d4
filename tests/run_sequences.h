// Sequences of runs in one game directory, with what a user does between
// them, and whose configuration each must leave as the backup: the one
// from before the first conversion, unless the user made a new one.
// Shared by the tests of every build of the installer.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "expected_files.h"

namespace sequences {

// What the user does to the game directory before a run.
enum class Edit {
    None,
    AppendLine,             // a line added at the end of NETHACK.CNF
    ChangeOneSymbolLine,    // one byte of the graphics symbol line changed
    ChangeAllSymbolLines,   // a byte of each of the three changed: a new original
    DeleteBackup,           // NET-CNF.BAK deleted
};

struct Step {
    Edit edit;
    bool changes_nothing;   // the run leaves every entry as it was
};

struct Sequence {
    const char* name;
    std::string original;                    // NETHACK.CNF before the first run
    std::optional<std::string> older_backup; // a NET-CNF.BAK there before it
    std::vector<Step> steps;
    // The backup at the end is NETHACK.CNF as the last run found it, not
    // the original: the user made a new original, or deleted the backup
    // of a configuration converted before.
    bool backup_is_last_found;
};

inline void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }

inline const std::string SAMPLE =
    "# My NetHack options\r\n"
    "OPTIONS=time,showexp\r\n"
    "OPTIONS=IBMgraphics\r\n"
    "GRAPHICS=32 124 45 \\\r\n"
    " 43 43\r\n"
    "NAME=wanderer\r\n";

inline const std::vector<Sequence> SEQUENCES = {
    {"run twice", SAMPLE, std::nullopt, {{Edit::None, false}, {Edit::None, true}}, false},
    {"edit then run", SAMPLE, std::nullopt, {{Edit::None, false}, {Edit::AppendLine, false}}, false},
    {"three runs", SAMPLE, std::nullopt, {{Edit::None, false}, {Edit::None, true}, {Edit::None, true}}, false},
    {"one symbol line changed then run", SAMPLE, std::nullopt,
     {{Edit::None, false}, {Edit::ChangeOneSymbolLine, false}}, false},
    {"all three symbol lines changed then run", SAMPLE, std::nullopt,
     {{Edit::None, false}, {Edit::ChangeAllSymbolLines, false}}, true},
    {"a converted file without its backup", SAMPLE, std::nullopt,
     {{Edit::None, false}, {Edit::DeleteBackup, false}}, true},
    {"an original replaces an older backup", SAMPLE, std::string("an older backup\r\n"), {{Edit::None, false}}, false},
    {"a statement left open at the end, run twice", "NAME=x\\\r\n", std::nullopt,
     {{Edit::None, false}, {Edit::None, true}}, false},
    {"an option named on a dropped symbol line, run twice", "OPTIONS=rawio,monsters:q\r\n", std::nullopt,
     {{Edit::None, false}, {Edit::None, true}}, false},
};

// The line added by AppendLine.
inline const std::string APPENDED = "OPTIONS=number_pad\r\n";

// NETHACK.CNF after an edit that changes symbol lines: the first symbol
// byte of each line changed, the one line of graphics or all three.
inline std::string with_symbol_lines_changed(std::string cnf, bool all) {
    for (const char* prefix : {"OPTIONS=graphics:", "OPTIONS=monsters:", "options=objects:"}) {
        const size_t at = cnf.rfind(prefix);
        if (at == std::string::npos) continue;
        const size_t symbol = at + std::string(prefix).size();
        cnf[symbol] = cnf[symbol] == '\x7F' ? '\x7E' : '\x7F';
        if (!all) break;
    }
    return cnf;
}

// NETHACK.CNF after an edit, made on what the last run left; the edits
// that do not touch it leave it as it is.
inline std::string edited(Edit e, const std::string& cnf) {
    switch (e) {
    case Edit::AppendLine: return cnf + APPENDED;
    case Edit::ChangeOneSymbolLine:
    case Edit::ChangeAllSymbolLines: return with_symbol_lines_changed(cnf, e == Edit::ChangeAllSymbolLines);
    case Edit::None:
    case Edit::DeleteBackup: break;
    }
    return cnf;
}

// The line that a run which keeps the backup shows after "Done converting
// NETHACK.CNF file.".
inline const std::string KEPT_LINE = "NET-CNF.BAK kept: NETHACK.CNF was converted before.";

}  // namespace sequences
