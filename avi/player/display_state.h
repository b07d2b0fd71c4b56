#pragma once

namespace flicka {

struct DisplayState {
};

}  // namespace flicka
