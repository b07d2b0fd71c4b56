#pragma once

namespace flicka {

struct InfoState {
};

}  // namespace flicka
