// The size of the new AVI REMARQ is writing in `dir`: out.avi, or the temporary it is
// staged under (.out.avi.*), whichever is larger.
#pragma once
#include <dirent.h>
#include <sys/stat.h>
#include <algorithm>
#include <string>

inline off_t output_so_far(const std::string& dir) {
    off_t most = 0;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = d ? readdir(d) : nullptr) {
        std::string n = e->d_name;
        struct stat st {};
        if ((n == "out.avi" || n.rfind(".out.avi.", 0) == 0) && stat((dir + "/" + n).c_str(), &st) == 0)
            most = std::max(most, off_t(st.st_size));
    }
    if (d) closedir(d);
    return most;
}
