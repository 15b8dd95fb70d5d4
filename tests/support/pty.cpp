/*
 * Runs a program on the slave side of a pseudo-terminal and feeds what arrives at the master to
 * libvterm, whose cells, cursor and pen the accessors read. Bytes move only in pump, which the
 * waiting methods call, so the screen is as old as the last wait. pump adds them to output_ as
 * they came and to held_, from which complete characters and sequences go on to libvterm,
 * rewritten on the way when the terminal is to have no background colour erase. running collects
 * the ended child once and keeps the result in status_, which is -1 until then.
 */
#include "pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "run.h"

namespace {

// user is the session's osc_, handed over in the constructor. Returning 1 tells libvterm that the
// sequence was handled.
int on_osc(const char* command, size_t len, void* user) {
    static_cast<std::vector<std::string>*>(user)->emplace_back(command, len);
    return 1;
}

// Static, because libvterm keeps the pointer and not a copy: the table must outlive every session.
const VTermParserCallbacks FALLBACKS = [] {
    VTermParserCallbacks cb{};
    cb.osc = on_osc;
    return cb;
}();

using Clock = std::chrono::steady_clock;

// How much of buf ends in whole UTF-8 characters.  libvterm 0.1.4 shows a
// character whose bytes arrive in two writes as U+FFFD and shifts the rest
// of the row, which no real terminal does; so it is fed whole characters.
size_t whole_characters(const std::string& buf) {
    // Steps back over at most three continuation bytes to the byte before them, which tells how
    // long the last character should be.
    size_t n = buf.size();
    size_t i = n;
    int tail = 0;
    while (i > 0 && tail < 3 && (uint8_t(buf[i - 1]) & 0xC0) == 0x80) --i, ++tail;
    // Empty, or nothing but continuation bytes: there is no lead byte to wait for, so nothing is
    // held back.
    if (i == 0) return n;
    uint8_t lead = uint8_t(buf[i - 1]);
    size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // For 'a' E2 82, n is 3 and the lead E2 is at 1: it needs 3 bytes and has 2, so 1 is returned
    // and the two bytes wait for the third.
    return need > 1 && n - (i - 1) < need ? i - 1 : n;
}

}  // namespace

std::string utf8(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += char(cp);
    } else if (cp < 0x800) {
        // U+00E9 goes this way: 0xE9 >> 6 is 3, giving C3, and the low six bits 0x29 give A9.
        s += char(0xC0 | (cp >> 6));
        s += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += char(0xE0 | (cp >> 12));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    } else {
        s += char(0xF0 | (cp >> 18));
        s += char(0x80 | ((cp >> 12) & 0x3F));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    }
    return s;
}

// Compares the four flag words and the control characters; line speeds are left out.
bool same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

PtySession::PtySession(const std::string& program, const Options& opts)
    : opts_(opts), rows_(opts.rows), cols_(opts.cols) {
    winsize ws{};
    ws.ws_row = uint16_t(rows_);
    ws.ws_col = uint16_t(cols_);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    // The parent keeps the slave open for the whole session: modes still reads it after the
    // program has ended, run_again gives it to the next program, and the master sees no hangup in
    // between.
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    tcgetattr(slave_, &start_modes_);
    vt_ = vterm_new(rows_, cols_);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
    vterm_screen_set_unrecognised_fallbacks(screen_, &FALLBACKS, &osc_);
    start(program);
}

PtySession::~PtySession() {
    // Only a child not yet collected is killed: once status_ is set the pid is free, and may
    // belong to another process.
    if (pid_ > 0 && status_ < 0) {
        kill(pid_, SIGKILL);
        wait_child(pid_);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    if (vt_) vterm_free(vt_);
}

void PtySession::start(const std::string& program) {
    int in_pipe[2] = {-1, -1};
    if (opts_.stdin_from_pipe && pipe2(in_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    ChildSpec spec;
    spec.argv.push_back(program);
    spec.argv.insert(spec.argv.end(), opts_.args.begin(), opts_.args.end());
    spec.cwd = opts_.cwd;
    spec.terminal = slave_;
    spec.in = Stream::from_fd(opts_.stdin_from_pipe ? in_pipe[0] : slave_);
    spec.out = opts_.stdout_path.empty() ? Stream::from_fd(slave_) : Stream::file(opts_.stdout_path);
    spec.err = Stream::from_fd(slave_);
    // Comes after the choice above and so wins over stdout_path.
    if (opts_.stdout_reader_gone) spec.out = Stream::unread();
    spec.file_size_limit = opts_.file_size_limit;
    spec.ignored_signals = opts_.ignored_signals;
    if (!opts_.term.empty()) spec.env.push_back("TERM=" + opts_.term);
    spec.env.insert(spec.env.end(), opts_.env.begin(), opts_.env.end());
    // Forgets the previous program's end; otherwise running would report the new one as ended
    // already.
    status_ = -1;
    exit_signal_ = 0;
    pid_ = spawn(spec);
    if (opts_.stdin_from_pipe) {
        close(in_pipe[0]);
        ssize_t ignored = write(in_pipe[1], opts_.stdin_bytes.data(), opts_.stdin_bytes.size());
        (void)ignored;
        // With the last writing end closed, the program reads end of file after stdin_bytes.
        close(in_pipe[1]);
    }
}

void PtySession::run_again(const std::string& program) {
    // running also collects a child that has ended, which has to happen before start overwrites
    // pid_.
    if (running()) throw std::runtime_error("still running");
    start(program);
}

// One poll and at most one read. A timeout or a failed read changes nothing, so callers loop on
// their own condition.
void PtySession::pump(int timeout_ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return;
    char buf[65536];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return;
    output_.append(buf, size_t(n));
    held_.append(buf, size_t(n));
    if (!opts_.bce) {
        show_without_bce();
        return;
    }
    size_t whole = whole_characters(held_);
    show(held_.data(), whole);
    held_.erase(0, whole);
}

void PtySession::show(const char* bytes, size_t len) { vterm_input_write(vt_, bytes, len); }

namespace {

// The length of the control sequence at the start of s (ESC first), or 0
// while it is not complete: CSI up to its final byte, OSC and the other
// strings up to BEL or ST, any other escape two bytes.
size_t sequence_length(const std::string& s, size_t at) {
    if (at + 1 >= s.size()) return 0;
    char kind = s[at + 1];
    if (kind == '[') {
        // Parameters lie below 0x40, so the first byte from 0x40 to 0x7E ends the sequence: ESC [
        // 1 ; 3 1 m stops at index 6 and has length 7.
        for (size_t i = at + 2; i < s.size(); ++i)
            if (uint8_t(s[i]) >= 0x40 && uint8_t(s[i]) <= 0x7E) return i + 1 - at;
        return 0;
    }
    if (kind == ']' || kind == 'P' || kind == '_' || kind == '^') {
        for (size_t i = at + 2; i < s.size(); ++i) {
            if (s[i] == '\a') return i + 1 - at;
            // An ESC that is the last byte so far may be the first half of ST; the loop then runs
            // out and the sequence counts as incomplete.
            if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '\\') return i + 2 - at;
        }
        return 0;
    }
    // ESC ( B also counts as two bytes; the B is then scanned as a plain character and still
    // reaches libvterm in its place.
    return 2;
}

// Whether a sequence, or a line feed, may fill cells with blanks: the
// erases, inserts and deletes, the scrolls, and the moves down or up that
// scroll at a margin.
bool fills_cells(const std::string& seq) {
    if (seq == "\n" || seq == "\v" || seq == "\f") return true;
    if (seq.size() == 2) return seq[1] == 'D' || seq[1] == 'E' || seq[1] == 'M';
    if (seq[1] != '[') return false;
    // Only the final byte is looked at. A match that fills nothing does no harm, since the
    // background is given back afterwards.
    return std::string("JKX@PLMST").find(seq.back()) != std::string::npos;
}

// The SGR sequence that sets this background again.
std::string background_sgr(const VTermColor& c) {
    // Must be tested first: a default colour also has the indexed or the RGB type.
    if (VTERM_COLOR_IS_DEFAULT_BG(&c)) return "\x1b[49m";
    if (VTERM_COLOR_IS_INDEXED(&c)) {
        int i = c.indexed.idx;
        if (i < 8) return "\x1b[" + std::to_string(40 + i) + "m";
        // The bright colours start at 100: index 9 gives 100 + 9 - 8 = 101.
        if (i < 16) return "\x1b[" + std::to_string(100 + i - 8) + "m";
        return "\x1b[48;5;" + std::to_string(i) + "m";
    }
    return "\x1b[48;2;" + std::to_string(c.rgb.red) + ";" + std::to_string(c.rgb.green) + ";" +
           std::to_string(c.rgb.blue) + "m";
}

}  // namespace

// libvterm always fills with the current background.  The model of a
// terminal without background colour erase feeds it every sequence that
// may fill cells with the default background set just for that sequence,
// and the background the program set given back after it.
void PtySession::show_without_bce() {
    // Bytes before done have been shown and i is the scan position; what lies between goes out in
    // one piece. With "ab\ncd", "ab" is shown at the line feed, then the wrapped line feed, and
    // "cd" after the loop.
    size_t done = 0;
    size_t i = 0;
    bool incomplete = false;
    while (i < held_.size()) {
        char c = held_[i];
        if (c != '\x1b' && c != '\n' && c != '\v' && c != '\f') {
            ++i;
            continue;
        }
        size_t len = c == '\x1b' ? sequence_length(held_, i) : 1;
        if (len == 0) {
            incomplete = true;
            break;
        }
        std::string seq = held_.substr(i, len);
        if (fills_cells(seq)) {
            // Goes first, because this text may hold colour changes: the pen read next must be the
            // one in force at seq.
            show(held_.data() + done, i - done);
            VTermValue bg;
            vterm_state_get_penattr(vterm_obtain_state(vt_), VTERM_ATTR_BACKGROUND, &bg);
            std::string wrapped = "\x1b[49m" + seq + background_sgr(bg.color);
            show(wrapped.data(), wrapped.size());
            done = i + len;
        }
        i += len;
    }
    // Held back: a sequence not yet complete, or the start of a character.
    size_t upto = incomplete ? i : done + whole_characters(held_.substr(done));
    show(held_.data() + done, upto - done);
    held_.erase(0, upto);
}

// Bytes written to the master arrive as typed keys and pass the line discipline: with ISIG on,
// 0x03 becomes an interrupt, not input.
void PtySession::send(const std::string& bytes) {
    ssize_t ignored = write(master_, bytes.data(), bytes.size());
    (void)ignored;
}

// Written to the slave, the bytes come out at the master as the program's own output does, and
// pump shows them.
void PtySession::write_to_terminal(const std::string& bytes) {
    ssize_t ignored = write(slave_, bytes.data(), bytes.size());
    (void)ignored;
}

void PtySession::signal(int sig) { kill(pid_, sig); }

void PtySession::resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    // libvterm and the kernel must agree on the size, or the program's redraw would land on a
    // screen of the old shape.
    vterm_set_size(vt_, rows, cols);
    winsize ws{};
    ws.ws_row = uint16_t(rows);
    ws.ws_col = uint16_t(cols);
    ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH
}

bool PtySession::running() {
    if (status_ >= 0) return false;
    // child_ended reaps the child, so its result has to be kept: a second wait on this pid would
    // find nothing and look like a running program.
    if (auto st = child_ended(pid_)) {
        status_ = shell_status(*st);
        exit_signal_ = WIFSIGNALED(*st) ? WTERMSIG(*st) : 0;
        return false;
    }
    return true;
}

bool PtySession::wait_until(const std::function<bool()>& pred, int timeout_ms) {
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Tested before the clock, so that pred gets its chance even with a timeout of 0, and once
        // more after the last pump.
        if (pred()) return true;
        if (Clock::now() >= end) return false;
        pump(20);
    }
}

bool PtySession::wait_for_text(int row, const std::string& text, int timeout_ms) {
    return wait_until([&] { return row_text(row).find(text) != std::string::npos; }, timeout_ms);
}

int PtySession::wait_exit(int timeout_ms) {
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (running()) {
        // The program is left running; only the destructor kills it.
        if (Clock::now() >= end) return -1;
        // Reading while waiting also keeps the program from blocking on a full terminal buffer.
        pump(20);
    }
    // What the program wrote before it ended is still in the pty.
    for (int i = 0; i < 5; ++i) pump(10);
    return status_;
}

ScreenCellSeen PtySession::cell(int row, int col) const {
    VTermScreenCell c{};
    // libvterm counts from 0: cell (1, 1) is its position (0, 0).
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
    ScreenCellSeen s{};
    // An empty cell has 0 here. Only the first code point is taken, so combining marks are
    // dropped.
    s.ch = c.chars[0] ? c.chars[0] : ' ';
    // -2 stands for a direct RGB colour, which has no index; the background and the pen use the
    // same values.
    s.fg = VTERM_COLOR_IS_DEFAULT_FG(&c.fg) ? -1 : VTERM_COLOR_IS_INDEXED(&c.fg) ? c.fg.indexed.idx : -2;
    s.bg = VTERM_COLOR_IS_DEFAULT_BG(&c.bg) ? -1 : VTERM_COLOR_IS_INDEXED(&c.bg) ? c.bg.indexed.idx : -2;
    return s;
}

std::string PtySession::row_text(int row) const {
    std::string s;
    for (int c = 1; c <= cols_; ++c) s += utf8(cell(row, c).ch);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

int PtySession::cursor_row() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
}

int PtySession::cursor_col() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col + 1;
}

int PtySession::pen_fg() const {
    VTermValue v;
    vterm_state_get_penattr(vterm_obtain_state(vt_), VTERM_ATTR_FOREGROUND, &v);
    return VTERM_COLOR_IS_DEFAULT_FG(&v.color) ? -1 : VTERM_COLOR_IS_INDEXED(&v.color) ? v.color.indexed.idx : -2;
}

int PtySession::pen_bg() const {
    VTermValue v;
    vterm_state_get_penattr(vterm_obtain_state(vt_), VTERM_ATTR_BACKGROUND, &v);
    return VTERM_COLOR_IS_DEFAULT_BG(&v.color) ? -1 : VTERM_COLOR_IS_INDEXED(&v.color) ? v.color.indexed.idx : -2;
}

termios PtySession::modes() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
}
