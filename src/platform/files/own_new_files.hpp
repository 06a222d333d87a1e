// While one lives, the files the program makes (by a library's own calls too, such as the
// store's database and its journal) are its user's alone: on Linux the umask is 077 for the
// while; on Windows the files take the permissions of their folder, which in the user's own
// profile are already the user's alone.
#pragma once

namespace zumplek {

class OwnNewFiles {
public:
    OwnNewFiles();
    ~OwnNewFiles();
    OwnNewFiles(const OwnNewFiles&) = delete;
    OwnNewFiles& operator=(const OwnNewFiles&) = delete;

private:
    unsigned old_mask_ = 0;
};

}  // namespace zumplek
