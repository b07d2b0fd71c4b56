#pragma once

namespace flicka {

struct PlayerState {
};

}  // namespace flicka
