// The size of the new file REMARQ is writing: the output itself, or the hidden temporary
// (".NAME.xxxxxx" beside it) it is written under until it is whole. 0 when neither is there.
#pragma once
#include <dirent.h>
#include <sys/stat.h>
#include <algorithm>
#include <string>

inline off_t output_so_far(const std::string& dir, const std::string& name = "out.avi") {
    off_t most = 0;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = d ? readdir(d) : nullptr) {
        std::string n = e->d_name;
        struct stat st {};
        if ((n == name || n.rfind("." + name + ".", 0) == 0) && stat((dir + "/" + n).c_str(), &st) == 0)
            most = std::max(most, off_t(st.st_size));
    }
    if (d) closedir(d);
    return most;
}
