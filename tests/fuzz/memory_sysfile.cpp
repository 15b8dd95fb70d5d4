// The system's file calls over a directory held in memory.  Names are
// exact (the installer uses the same spelling throughout), so no two names
// meet in one file; create and rename never touch an existing file; a read
// gives as many bytes as asked while the file has them; a write stores all
// of them; every file is a regular one that may be written; access rights,
// the directory's hold and the way to the disk are not modelled.
#include <algorithm>
#include <vector>

#include "memory_files.h"
#include "sysfile.h"

namespace {

struct Open {
    bool in_use;
    std::string name;
    size_t pos;  // next byte to read
};

std::map<std::string, std::string> files;
std::map<std::string, uint64_t> serial;
uint64_t next_serial = 1;
std::vector<Open> handles;

void renew(const std::string& name) { serial[name] = next_serial++; }

FileHandle new_handle(const std::string& name) {
    for (size_t i = 0; i < handles.size(); ++i)
        if (!handles[i].in_use) {
            handles[i] = Open{true, name, 0};
            return FileHandle(i);
        }
    handles.push_back(Open{true, name, 0});
    return FileHandle(handles.size() - 1);
}

Open* handle_of(FileHandle h) {
    if (h < 0 || size_t(h) >= handles.size() || !handles[size_t(h)].in_use) return nullptr;
    return &handles[size_t(h)];
}

bool is_open(const std::string& name) {
    for (const Open& o : handles)
        if (o.in_use && o.name == name) return true;
    return false;
}

}  // namespace

namespace memory_files {

std::map<std::string, std::string>& directory() { return files; }

int open_handles() {
    int n = 0;
    for (const Open& o : handles) n += o.in_use;
    return n;
}

void clear() {
    files.clear();
    serial.clear();
    handles.clear();
}

}  // namespace memory_files

// ---- The system's file calls -------------------------------------------

IoError sys_hold() { return IO_OK; }

IoError sys_resolve(const char* const*, uint8_t) { return IO_OK; }

IoError sys_distinct(const char* const*, uint8_t) { return IO_OK; }

IoError sys_removable() { return IO_OK; }

IoError sys_entry(const char* name, Entry& entry) {
    entry = Entry{files.count(name) != 0 ? EntryKind::File : EntryKind::None, true, true,
                  files.count(name) == 0 || files[name].empty()};
    return IO_OK;
}

bool sys_same_file(const char*, const char*) { return false; }

// A file's stamp is its bytes' length and a number that each create,
// write and rename of it renews.
IoError sys_look(const char* name, Entry& entry, FileStamp& stamp) {
    sys_entry(name, entry);
    stamp = FileStamp{};
    stamp.exists = files.count(name) != 0;
    if (stamp.exists) stamp.entry = stamp.file = FileStamp::Seen{0, serial[name], files[name].size(), 0, 0};
    return IO_OK;
}

IoError sys_look_open(const char* name, FileHandle, FileStamp& stamp) {
    Entry entry;
    return sys_look(name, entry, stamp);
}

IoError sys_unchanged(const char* name, const FileStamp& stamp) {
    const bool same = files.count(name) == 0
                          ? !stamp.exists
                          : stamp.exists && stamp.entry.ino == serial[name] && stamp.entry.size == files[name].size();
    return same ? IO_OK : IO_ACCESS_DENIED;
}

IoError sys_probe(const char* name) { return files.count(name) != 0 ? IO_OK : IO_FILE_NOT_FOUND; }

IoError sys_open_read(const char* name, FileHandle& handle) {
    if (files.count(name) == 0) return IO_FILE_NOT_FOUND;
    handle = new_handle(name);
    return IO_OK;
}

IoError sys_create(const char* name, FileHandle& handle) {
    if (files.count(name) != 0) return IO_ACCESS_DENIED;
    files[name];
    renew(name);
    handle = new_handle(name);
    return IO_OK;
}

IoError sys_read(FileHandle handle, uint8_t* buf, uint32_t len, uint32_t& got) {
    got = 0;
    Open* o = handle_of(handle);
    if (o == nullptr || files.count(o->name) == 0) return IO_GENERAL_FAILURE;
    const std::string& bytes = files[o->name];
    size_t n = std::min(size_t(len), bytes.size() - std::min(o->pos, bytes.size()));
    bytes.copy(reinterpret_cast<char*>(buf), n, o->pos);
    o->pos += n;
    got = uint32_t(n);
    return IO_OK;
}

IoError sys_write(FileHandle handle, const uint8_t* buf, uint32_t len, uint32_t& stored) {
    stored = 0;
    Open* o = handle_of(handle);
    if (o == nullptr || files.count(o->name) == 0) return IO_GENERAL_FAILURE;
    files[o->name].append(reinterpret_cast<const char*>(buf), len);
    renew(o->name);
    stored = len;
    return IO_OK;
}

IoError sys_commit(FileHandle handle) { return handle_of(handle) != nullptr ? IO_OK : IO_GENERAL_FAILURE; }

IoError sys_close(FileHandle handle) {
    Open* o = handle_of(handle);
    if (o == nullptr) return IO_GENERAL_FAILURE;
    o->in_use = false;
    return IO_OK;
}

IoError sys_copy_access(FileHandle from, FileHandle to) {
    return handle_of(from) != nullptr && handle_of(to) != nullptr ? IO_OK : IO_GENERAL_FAILURE;
}

IoError sys_default_access(FileHandle) { return IO_OK; }

IoError sys_rename(const char* from, const char* to) {
    auto it = files.find(from);
    if (it == files.end()) return IO_FILE_NOT_FOUND;
    if (files.count(to) != 0 || is_open(from)) return IO_ACCESS_DENIED;
    std::string bytes = std::move(it->second);
    files.erase(it);
    files[to] = std::move(bytes);
    renew(to);
    return IO_OK;
}

IoError sys_delete(const char* name) {
    auto it = files.find(name);
    if (it == files.end()) return IO_FILE_NOT_FOUND;
    if (is_open(name)) return IO_ACCESS_DENIED;
    files.erase(it);
    return IO_OK;
}

IoError sys_sync_directory() { return IO_OK; }

// A directory held in memory never runs out of room.
IoError sys_keep_room(const char*) { return IO_OK; }

bool sys_give_room(const char*) { return false; }
